// The page when something is broken, as a player meets it: a file the site does not serve or
// serves damaged, a Content-Security-Policy, a browser without a feature, drawing that throws, a
// page frozen by the browser. What cannot start says so in one sentence in the play area; what
// can do without something plays; a failing draw is reported once and the game goes on.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  advance, canvasPixels, flapKeys, labels, launchBrowser, openPage as openServedPage, scene, singlePage, startSite,
  webDir,
} from './harness.mjs';

// How long a wait for the page may last: as long as the suite's own time limit allows, unless
// SKYHOP_TEST_WAIT_MS says otherwise (to see a page that never shows its sentence fail sooner).
const patience = Number(process.env.SKYHOP_TEST_WAIT_MS ?? 0);

let browser;
let site;

before(async () => {
  site = await startSite();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.close();
});

const program = readFileSync(join(webDir, 'skyhop.wasm'));
const flipped = (() => {
  const bytes = Buffer.from(program);
  const middle = Math.floor(bytes.length / 2);
  for (let i = middle; i < middle + 64; i += 1) bytes[i] ^= 0xff;
  return bytes;
})();
const cutShort = program.subarray(0, Math.floor(program.length * 0.6));

// Answers the page's requests for the files named in answers ({ path suffix: { status } or
// { body } or { headers } }) as told, and the others as the site does.
function answering(answers) {
  return async (page) => {
    await page.setRequestInterception(true);
    page.on('request', async (request) => {
      const path = new URL(request.url()).pathname;
      const entry = Object.entries(answers).find(([suffix]) =>
        suffix.endsWith('/') ? path.includes(suffix) : path.endsWith(suffix));
      if (!entry) {
        await request.continue();
        return;
      }
      const answer = entry[1];
      if (answer.status) {
        await request.respond({ status: answer.status, contentType: 'text/plain', body: 'not found\n' });
        return;
      }
      const real = await fetch(request.url());
      await request.respond({
        status: 200,
        headers: { 'Content-Type': real.headers.get('content-type'), ...answer.headers },
        body: answer.body ?? Buffer.from(await real.arrayBuffer()),
      });
    });
  };
}

const runBefore = (inject) => (page) => page.evaluateOnNewDocument(inject);

// Every case meets the site as a first visit does: the service worker an earlier case installed
// (the page registers one once the game has started) would otherwise answer from its cache what
// a case breaks on the way.
function openPage(browser, url, options = {}) {
  const { prepare } = options;
  return openServedPage(browser, url, {
    ...options,
    prepare: async (page) => {
      await page.setBypassServiceWorker(true);
      if (prepare) await prepare(page);
    },
  });
}

const message = (page) => page.evaluate(() => {
  const shown = document.querySelector('#form [role=alert]');
  return shown && !shown.hidden ? shown.textContent : null;
});

async function waitForMessage(page) {
  await page.waitForFunction(() => {
    const shown = document.querySelector('#form [role=alert]');
    return shown && !shown.hidden && shown.textContent !== '';
  }, { polling: 100, timeout: patience });
  return message(page);
}

describe('what the player is told', () => {
  // plays: the game runs all the same, and keeps its rules (a hit on the 7th tick).
  const cases = [
    { broken: 'skyhop.wasm is missing (404)', prepare: answering({ 'skyhop.wasm': { status: 404 } }),
      sentence: /could not load its program, skyhop\.wasm \(the site answered 404\): reload the page.*must serve that file/ },
    { broken: 'skyhop.wasm has 64 bytes flipped', prepare: answering({ 'skyhop.wasm': { body: flipped } }),
      sentence: /skyhop\.wasm, arrived damaged: reload the page/ },
    { broken: 'skyhop.wasm is cut short', prepare: answering({ 'skyhop.wasm': { body: cutShort } }),
      sentence: /skyhop\.wasm, arrived damaged: reload the page/ },
    { broken: 'skyhop.js is missing (404)', prepare: answering({ 'skyhop.js': { status: 404 } }),
      sentence: /could not load its script, skyhop\.js: reload the page/ },
    { broken: "a Content-Security-Policy of script-src 'self'",
      prepare: answering({ '/': { headers: { 'Content-Security-Policy': "script-src 'self'" } } }),
      sentence: /Content-Security-Policy forbids the WebAssembly.*'wasm-unsafe-eval' in its script-src/ },
    { broken: 'WebAssembly is absent', prepare: runBefore(() => { delete globalThis.WebAssembly; }),
      sentence: /cannot run WebAssembly.*use a newer browser/ },
    { broken: 'WebAssembly is absent, in the single file', url: () => pathToFileURL(singlePage).href,
      prepare: runBefore(() => { delete globalThis.WebAssembly; }),
      sentence: /cannot run WebAssembly.*use a newer browser/ },
    { broken: 'WebAssembly has no exception handling',
      prepare: runBefore(() => {
        const validate = WebAssembly.validate;
        // As a browser before exception handling: a module with a try block is not valid.
        WebAssembly.validate = (bytes) => !new Uint8Array(bytes).includes(6) && validate(bytes);
      }),
      sentence: /too old for the game's WebAssembly: use a newer browser \(Chrome or Edge 95/ },
    { broken: 'the folder\'s page is opened from disk', url: () => pathToFileURL(join(webDir, 'index.html')).href,
      sentence: /cannot start from a file on disk: open the single-file skyhop\.html instead, or serve this folder/ },
    { broken: "getContext('2d') returns null", plays: true,
      prepare: runBefore(() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === '2d' && this.isConnected ? null : getContext.call(this, kind, ...rest);
        };
      }),
      sentence: /gives the game no canvas to draw on: reload the page/ },
    { broken: 'every picture is missing', plays: true,
      prepare: answering({ '/pictures/': { status: 404 } }),
      sentence: /pictures could not all be loaded: reload the page.*must serve its pictures folder/ },
  ];
  for (const { broken, prepare, url, sentence, plays } of cases) {
    it(`says so when ${broken}`, async () => {
      const page = await openPage(browser, url ? url() : site.url, { prepare, started: false });
      assert.match(await waitForMessage(page), sentence);
      if (plays) {
        await page.waitForFunction(() => globalThis.Module && Module.calledRun, { polling: 100, timeout: patience });
        await advance(page, 7000);
        assert.deepEqual(await labels(page), ['0', '1']);
        assert.deepEqual(page.problems.filter((line) => /page error|uncaught/.test(line)), []);
      }
      await page.close();
    });
  }
});

// Drags the area's lower-right corner by (dx, dy).
async function dragCorner(page, dx, dy) {
  const box = await (await page.$('#form')).boundingBox();
  await page.mouse.move(box.x + box.width - 3, box.y + box.height - 3);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width - 3 + dx, box.y + box.height - 3 + dy, { steps: 4 });
  await page.mouse.up();
}

describe('what the page does without', () => {
  const cases = [
    { missing: 'ResizeObserver', inject: () => { delete window.ResizeObserver; } },
    // The pictures decoded by image elements, as where there is no createImageBitmap; and then
    // loaded without their decode() too.
    { missing: 'createImageBitmap', inject: () => { delete window.createImageBitmap; } },
    { missing: 'createImageBitmap and HTMLImageElement.decode',
      inject: () => {
        delete window.createImageBitmap;
        delete HTMLImageElement.prototype.decode;
      } },
  ];
  for (const { missing, inject } of cases) {
    it(`plays without ${missing}, and follows a resize by the corner`, async () => {
      const page = await openPage(browser, site.url, { width: 800, height: 800, prepare: runBefore(inject) });
      const start = await scene(page);
      assert.equal(start.pipes.length, 3, JSON.stringify(start.pipes));
      assert.ok(start.bird, 'no bird drawn');
      await flapKeys(page, 1);
      await advance(page, 1000);
      assert.equal((await scene(page)).bird.top - start.bird.top, 10);
      await dragCorner(page, 122, 120);
      await page.waitForFunction(() => document.querySelector('#form canvas').width === 500,
                                 { polling: 100, timeout: patience });
      const bar = await page.$$eval('#form button, #form [role=status]', (all) => all.map((e) => e.offsetTop));
      assert.deepEqual(bar, [568, 568, 568]);
      assert.equal(await message(page), null);
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }
});

describe('drawing that throws', () => {
  // Every n-th drawImage call throws, until window.drawFailEvery is 0.
  function failingDraws(every) {
    window.drawFailEvery = every;
    let calls = 0;
    const drawImage = CanvasRenderingContext2D.prototype.drawImage;
    CanvasRenderingContext2D.prototype.drawImage = function (...args) {
      calls += 1;
      if (window.drawFailEvery && calls % window.drawFailEvery === 0) {
        throw new Error('injected drawImage failure');
      }
      return drawImage.apply(this, args);
    };
  }

  // 30 s of play: a tick a second, with a flap by key or by click in each, and what the counters
  // said after each second.
  async function play(page) {
    const counters = [];
    for (let second = 1; second <= 30; second += 1) {
      if (second % 3 === 0) await page.click('#form button');
      else await flapKeys(page, second % 2 ? 2 : 1);
      await advance(page, 1000);
      counters.push((await labels(page)).join('/'));
    }
    return counters;
  }

  const reference = (async () => {
    const page = await openPage(browser, site.url);
    const counters = await play(page);
    await advance(page, 1000);
    const pixels = await canvasPixels(page);
    await page.close();
    return { counters, pixels };
  });
  let expected;

  for (const every of [7, 1]) {
    it(`keeps the game going for 30 s when every ${every === 1 ? '' : `${every}th `}drawImage throws, with one report`, async () => {
      expected ??= await reference();
      const page = await openPage(browser, site.url, {
        prepare: (page) => page.evaluateOnNewDocument(failingDraws, every),
      });
      // The start's drawing has failed already; the clocks and flaps go on.
      const counters = await play(page);
      assert.deepEqual(counters, expected.counters);
      assert.notEqual(counters.at(-1), '0/0');
      assert.deepEqual(page.problems, ['skyhop: drawing failed: injected drawImage failure']);
      // Once drawing works again, the next change draws everything: the scene a page that never
      // failed shows.
      await page.evaluate(() => { window.drawFailEvery = 0; });
      await advance(page, 1000);
      assert.deepEqual(await canvasPixels(page), expected.pixels);
      await page.close();
    });
  }
});

describe('the clocks when the page was held back', () => {
  it('carries on from the next tick after a freeze, running none of the missed ones', async () => {
    const page = await openPage(browser, site.url, {
      prepare: runBefore(() => {
        // The page's clock moves on by frozenFor while it is frozen, before the page hears of it.
        document.addEventListener('resume', () => testClock.pass(window.frozenFor ?? 0));
        // The clock's worker waits on the test's clock too (setTimeout is the test clock's).
        window.Worker = class {
          postMessage(wait) {
            clearTimeout(this.timer);
            if (wait >= 0) this.timer = setTimeout(() => this.onmessage?.({ data: 0 }), wait);
          }
        };
      }),
    });
    await advance(page, 2500);
    const before = await scene(page);
    const counters = await labels(page);
    await page.evaluate(() => { window.frozenFor = 30_000; });
    const session = await page.createCDPSession();
    await session.send('Page.setWebLifecycleState', { state: 'frozen' });
    await session.send('Page.setWebLifecycleState', { state: 'active' });
    assert.equal(await page.evaluate(() => performance.now()), 32_500);
    // The browser hid the page to freeze it: its wake-ups are its worker's from now on.
    assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
    // Every timer due by now fires: no tick is due.
    await advance(page, 0);
    assert.deepEqual(await scene(page), before);
    assert.deepEqual(await labels(page), counters);
    // The next tick comes at its usual phase (the worker's a millisecond late), one of each
    // clock.
    await advance(page, 499);
    assert.deepEqual(await scene(page), before);
    await advance(page, 2);
    const after = await scene(page);
    assert.equal(after.bird.top - before.bird.top, 25);
    after.pipes.forEach((pipe, i) => assert.equal(pipe.start - before.pipes[i].start, -10));
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('runs at most the last 3 s of ticks after a wake-up 30 s late', async () => {
    const page = await openPage(browser, site.url);
    const start = await scene(page);
    await page.evaluate(() => testClock.wakeLate(30_000));
    const now = await scene(page);
    assert.equal(now.bird.top - start.bird.top, 3 * 25);
    now.pipes.forEach((pipe, i) => assert.equal(pipe.start - start.pipes[i].start, -3 * 10));
    assert.equal(await page.evaluate(() => testClock.pending()), 1);
    await page.close();
  });
});

describe('a strict Content-Security-Policy', () => {
  // What README asks of a site that sends a policy: the page's own style element and the
  // button's arrow (a data: picture in its style) allowed besides.
  const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self'; " +
    "style-src 'self' 'unsafe-inline'; img-src 'self' data:";
  it(`plays under "${policy}", and its hidden clock's worker is allowed`, async () => {
    const page = await openPage(browser, site.url, {
      testClock: false,
      prepare: async (page) => {
        await answering({ '/': { headers: { 'Content-Security-Policy': policy } } })(page);
        await page.evaluateOnNewDocument(() => {
          window.violations = [];
          document.addEventListener('securitypolicyviolation',
                                    (event) => window.violations.push(event.violatedDirective));
          window.workerWaits = [];
          const post = Worker.prototype.postMessage;
          Worker.prototype.postMessage = function (wait, ...rest) {
            if (wait >= 0) window.workerWaits.push(wait);
            return post.call(this, wait, ...rest);
          };
        });
      },
    });
    const start = (await scene(page)).bird.top;
    const front = await browser.newPage();
    assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
    // Three wake-ups asked of the worker: two came, each with its ticks.
    await page.waitForFunction(() => window.workerWaits.length >= 3, { polling: 100, timeout: patience });
    await front.close();
    await page.bringToFront();
    const ticks = ((await scene(page)).bird.top - start) / 25;
    assert.ok(Number.isInteger(ticks) && ticks >= 2, `the bird moved ${ticks} ticks`);
    assert.deepEqual(await page.evaluate(() => window.violations), []);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});
