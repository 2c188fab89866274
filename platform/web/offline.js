// Makes the served page an app that plays offline once visited: names its manifest, and
// registers its service worker (sw.js, beside the page), but only once the game is on screen, so that caching the page's files never
// competes with its first frame. A page opened from disk, or from a host that browsers do not
// trust with a service worker, plays as it is.
(() => {
  if (!/^https?:$/.test(location.protocol)) return;
  // The app's manifest is named here rather than in the page: a page opened from disk would
  // fetch it too, and the browser would refuse it with an error on the console.
  const manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'manifest.webmanifest';
  document.head.appendChild(manifest);
  if (!('serviceWorker' in navigator)) return;
  const register = () => {
    navigator.serviceWorker.register('sw.js').catch((error) => {
      console.warn(`skyhop: the page will not play offline (${error.message})`);
    });
  };
  const started = () => globalThis.Module && Module.calledRun;
  const loaded = new Promise((done) => {
    if (document.readyState === 'complete') done();
    else window.addEventListener('load', done, { once: true });
  });
  // The program fills the area with its controls' elements as it starts.
  const onScreen = new Promise((done) => {
    if (started()) {
      done();
      return;
    }
    const area = document.getElementById('form');
    const watch = new MutationObserver(() => {
      if (!started()) return;
      watch.disconnect();
      done();
    });
    watch.observe(area, { childList: true });
  });
  Promise.all([loaded, onScreen]).then(register);
})();
