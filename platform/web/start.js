// The page's first script: it checks that the browser can run the game, starts fetching and
// compiling the program's WebAssembly while the rest of the page loads, and says in the play
// area, in one sentence, what went wrong when something does (a file the site does not serve or
// serves damaged, a Content-Security-Policy that forbids WebAssembly, a browser too old, the
// folder's page opened from disk). In the single-file page it only checks and tells: the program
// and its WebAssembly are inside the page.
//
// The folder's page names its files on this script's element: data-wasm (the program's
// WebAssembly), data-wasm-size and data-wasm-sha256 (what the build wrote, so that a damaged or
// cut-short download is told from a browser that cannot compile it).

var SkyhopStart = (() => {
  const sentences = {
    fromDisk: 'This page cannot start from a file on disk: open the single-file skyhop.html ' +
      'instead, or serve this folder from a web server.',
    noWebAssembly: 'This browser cannot run WebAssembly, which the game needs: use a newer ' +
      'browser, or turn WebAssembly back on in this one.',
    tooOld: 'This browser is too old for the game\'s WebAssembly: use a newer browser (Chrome ' +
      'or Edge 95, Firefox 100, Safari 15.2 or later).',
    policy: 'This site\'s Content-Security-Policy forbids the WebAssembly the game runs on: the ' +
      'site must allow it with \'wasm-unsafe-eval\' in its script-src.',
    missing: (file, status) => `The game could not load its program, ${file} (the site answered ` +
      `${status}): reload the page, and if that does not help, the site must serve that file.`,
    unreachable: (file) => `The game could not load its program, ${file}: check the ` +
      'connection and reload the page.',
    damaged: (file) => `The game's program, ${file}, arrived damaged: reload the page, and if ` +
      'that does not help, the site must serve the file exactly as it was built.',
    noScript: (file) => `The game could not load its script, ${file}: reload the page, and if ` +
      'that does not help, the site must serve that file.',
    pageDamaged: 'This page is damaged: download skyhop.html again, or open it in a newer ' +
      'browser.',
    stopped: 'The game stopped: reload the page.',
  };

  let said = null;
  // Shows the sentence in the play area (the first one stays: later ones follow from it).
  function say(sentence) {
    if (said !== null) return;
    said = sentence;
    console.error(`skyhop: ${sentence}`);
    const show = () => {
      const area = document.getElementById('form');
      let message = document.getElementById('message');
      if (!message && area) {
        message = document.createElement('p');
        message.id = 'message';
        message.className = 'message';
        message.setAttribute('role', 'alert');
        area.appendChild(message);
      }
      if (!message) return;
      message.textContent = sentence;
      message.hidden = false;
    };
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', show);
    else show();
  }

  // The program uses WebAssembly's exception handling (try, catch, rethrow): a module with one
  // try block validates only where the browser has it.
  const exceptionsModule = [0, 97, 115, 109, 1, 0, 0, 0, 1, 4, 1, 96, 0, 0, 3, 2, 1, 0, 10, 7, 1,
                            5, 0, 6, 64, 11, 11];
  function browserCanRun() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      say(sentences.noWebAssembly);
      return false;
    }
    if (!WebAssembly.validate(new Uint8Array(exceptionsModule))) {
      say(sentences.tooOld);
      return false;
    }
    return true;
  }

  const isPolicy = (error) => /Content.Security.Policy|unsafe-eval/i.test(String(error && error.message || error));

  // What a failed start of the program says: the first sentence that fits.
  function failed(error, file) {
    if (said !== null) return;
    if (typeof WebAssembly !== 'object') say(sentences.noWebAssembly);
    else if (isPolicy(error)) say(sentences.policy);
    // The folder's program was checked whole before it was compiled: the browser cannot.
    else if (error instanceof WebAssembly.CompileError) say(file ? sentences.tooOld : sentences.pageDamaged);
    else say(sentences.stopped);
  }

  const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

  // The folder's program: fetched and compiled now, checked against what the build wrote.
  async function compileProgram(file, size, sha256) {
    let response;
    try {
      response = await fetch(file, { credentials: 'same-origin' });
    } catch {
      say(sentences.unreachable(file));
      return null;
    }
    if (!response.ok) {
      say(sentences.missing(file, response.status));
      return null;
    }
    let bytes;
    try {
      bytes = await response.arrayBuffer();
    } catch {
      say(sentences.unreachable(file));
      return null;
    }
    // The digest needs a secure context (https, or this machine); elsewhere the size must do.
    const digest = globalThis.crypto && crypto.subtle
      ? hex(await crypto.subtle.digest('SHA-256', bytes)) : sha256;
    if ((size && bytes.byteLength !== size) || (sha256 && digest !== sha256)) {
      say(sentences.damaged(file));
      return null;
    }
    try {
      return await WebAssembly.compile(bytes);
    } catch (error) {
      failed(error, file);
      return null;
    }
  }

  const script = document.currentScript;
  const wasm = script && script.dataset.wasm;
  const canRun = browserCanRun();
  if (wasm && location.protocol === 'file:') say(sentences.fromDisk);
  // A script of the page's that the site does not serve: its element's error, seen on the way
  // down to it.
  window.addEventListener('error', (event) => {
    const target = event.target;
    if (target instanceof HTMLScriptElement && target.src) {
      say(sentences.noScript(new URL(target.src).pathname.split('/').pop()));
    }
  }, true);

  const program = {
    onAbort: (what) => failed(what, wasm),
  };
  if (wasm && canRun && said === null) {
    const compiled = compileProgram(wasm, Number(script.dataset.wasmSize) || 0,
                                    script.dataset.wasmSha256 || '');
    program.instantiateWasm = (imports, receive) => {
      compiled.then((module) => module && WebAssembly.instantiate(module, imports)
        .then((instance) => receive(instance, module)))
        .catch((error) => failed(error, wasm));
      return {};
    };
  } else if (wasm) {
    // Nothing to start: the program's own start would only fail again, less plainly.
    program.instantiateWasm = () => ({});
  }
  globalThis.Module = program;

  return { say, failed, said: () => said };
})();
