// The page's clock while it is hidden: browsers hold back a hidden page's own timeouts (to whole
// seconds, and after minutes to whole minutes) but not a worker's. The page posts how many
// milliseconds to wait (a negative number cancels) and hears back once they have passed.
let timer = 0;
onmessage = (event) => {
  clearTimeout(timer);
  if (event.data >= 0) timer = setTimeout(() => postMessage(0), event.data);
};
