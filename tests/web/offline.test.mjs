// The served folder as an app: what Chromium says of its manifest and installability, the game
// started with the server gone after one visit, and a new build taken whole on a later visit.
// Each test has a browser context of its own (service workers and caches stay in one),
// and the folder is served under a path of its own, as a host would put it.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../scripts/web/serve.mjs';
import { labels, launchBrowser, openPage, scene, webDir } from './harness.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const mount = '/games/skyhop/';

let browser;
let scratch;

before(async () => {
  browser = await launchBrowser();
  scratch = mkdtempSync(join(tmpdir(), 'skyhop-offline-'));
});

after(async () => {
  await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// A fresh tab of context (openPage takes anything with newPage()), on the test's own clock: the
// game stands still between a test's looks at it.
const visit = (context, url) => openPage(context, url);

const pause = () => new Promise((wait) => setTimeout(wait, 50));

// Once the game is on screen the page registers its worker, which caches the build and then
// controls the page. Asked from here: the page's own timers are the test's, and a page behind
// another draws no frames.
async function offlineReady(page) {
  const ready = () => navigator.serviceWorker.controller?.state === 'activated';
  while (!(await page.evaluate(ready))) await pause();
}

const restart = async (page) => {
  await page.reload();
  while (!(await page.evaluate(() => Boolean(globalThis.Module && Module.calledRun)))) await pause();
};

// The server gone as a stopped one is: the connections the browser keeps open end too.
async function stop(site) {
  site.server.closeAllConnections();
  await site.close();
}

// The service worker versions of the page's browser context, as DevTools sees them come and go.
async function watchWorkers(page) {
  const devtools = await page.createCDPSession();
  const versions = new Map();
  devtools.on('ServiceWorker.workerVersionUpdated', ({ versions: updated }) => {
    for (const version of updated) versions.set(version.versionId, version.status);
  });
  await devtools.send('ServiceWorker.enable');
  return versions;
}

const done = (status) => ['activated', 'redundant'].includes(status);
// The workers that have come to rest (put in place, or failed) by now.
const settledWorkers = (versions) =>
  new Set([...versions].filter(([, status]) => done(status)).map(([id]) => id));

// Asks for the host's service worker now (the visit since atRest was taken may have asked
// already, and one asked for earlier may still be on its way), then waits until a worker that
// was not at rest before has come to rest, and none is on its way. Returns the caches the page's
// origin then holds.
async function settleUpdate(page, versions, atRest) {
  await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
  });
  const settled = () => {
    const all = [...versions];
    return all.some(([id, status]) => !atRest.has(id) && done(status)) &&
      all.every(([, status]) => done(status));
  };
  while (!settled()) await pause();
  return page.evaluate(() => caches.keys());
}

// A build of the page with marks of its own in its page and its script, and its service worker
// written for those files as the build writes it.
function build(name) {
  const folder = join(scratch, name);
  cpSync(webDir, folder, { recursive: true });
  const index = join(folder, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8').replace(
    '<head>', `<head>\n<meta name="skyhop-build" content="${name}">`));
  writeFileSync(join(folder, 'skyhop.js'),
                `${readFileSync(join(folder, 'skyhop.js'), 'utf8')}\nglobalThis.skyhopBuild = '${name}';\n`);
  execFileSync(process.env.SKYHOP_PYTHON ?? 'python3', [
    join(root, 'platform/web/make_service_worker.py'),
    '--template', join(root, 'platform/web/service_worker.js.in'),
    '--folder', folder, '--version', `test ${name}`,
  ]);
  return folder;
}

// Which build the page and its script came from.
const builds = (page) => page.evaluate(() => ({
  page: document.querySelector('meta[name=skyhop-build]')?.content,
  script: globalThis.skyhopBuild,
}));

describe('installable', () => {
  it('has a manifest Chromium reads without an error, and nothing keeps it from installing', async () => {
    const site = await serve({ [mount]: webDir });
    // Not a context of its own: Chromium installs nothing from an incognito one.
    const context = browser.defaultBrowserContext();
    let page;
    try {
      page = await visit(context, `${site.url.slice(0, -1)}${mount}`);
      const devtools = await page.createCDPSession();
      const manifest = await devtools.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      assert.equal(manifest.url, `${site.url.slice(0, -1)}${mount}manifest.webmanifest`);
      const data = JSON.parse(manifest.data);
      assert.equal(data.name, 'skyhop');
      assert.equal(data.short_name, 'skyhop');
      assert.equal(data.display, 'standalone');
      assert.match(data.theme_color, /^#[0-9a-f]{6}$/);
      assert.match(data.background_color, /^#[0-9a-f]{6}$/);
      // Relative, so that the folder installs under whatever path it is served from.
      assert.equal(data.start_url, './');
      assert.equal(data.scope, './');
      // Each icon is what it says it is.
      const icons = await page.evaluate(async (icons) => Promise.all(icons.map(async (icon) => {
        const image = new Image();
        image.src = icon.src;
        await image.decode();
        return [icon.sizes, icon.purpose, `${image.naturalWidth}x${image.naturalHeight}`];
      })), data.icons);
      assert.deepEqual(icons, [['192x192', 'any', '192x192'], ['512x512', 'any', '512x512']]);
      // Chromium fetches the icons itself for this: a missing or undecodable one is an error.
      const { installabilityErrors } = await devtools.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      assert.deepEqual(page.problems, []);
    } finally {
      await page?.close();
      await stop(site);
    }
  });
});

describe('offline once visited', () => {
  it('registers its worker once, and only after the game is on screen', async () => {
    const site = await serve({ [mount]: webDir });
    const context = await browser.createBrowserContext();
    try {
      const page = await context.newPage();
      // What the page shows when it asks for its worker.
      await page.evaluateOnNewDocument(() => {
        window.registrations = [];
        const register = ServiceWorkerContainer.prototype.register;
        ServiceWorkerContainer.prototype.register = function (...args) {
          window.registrations.push({
            started: Boolean(globalThis.Module && Module.calledRun),
            button: document.querySelector('#form button') !== null,
          });
          return register.apply(this, args);
        };
      });
      await page.goto(`${site.url.slice(0, -1)}${mount}`);
      await offlineReady(page);
      assert.deepEqual(await page.evaluate(() => window.registrations),
                       [{ started: true, button: true }]);
    } finally {
      await context.close();
      await stop(site);
    }
  });

  it('starts and plays with the server stopped, on a reload and in a new tab', async () => {
    const site = await serve({ [mount]: webDir });
    const url = `${site.url.slice(0, -1)}${mount}`;
    const context = await browser.createBrowserContext();
    try {
      const first = await visit(context, url);
      await offlineReady(first);
      await stop(site);
      // Without the worker the browser's own error page comes instead.
      await restart(first);
      assert.equal(await first.evaluate(() => navigator.serviceWorker.controller !== null), true);
      const fresh = await visit(context, url);
      for (const page of [first, fresh]) {
        const start = await scene(page);
        assert.equal(start.pipes.length, 3, JSON.stringify(start.pipes));
        await page.keyboard.press('ArrowUp');
        assert.equal((await scene(page)).bird.top, start.bird.top - 15);
        assert.deepEqual(await labels(page), ['0', '0']);
        assert.deepEqual(page.problems, []);
      }
      // The finer pictures too, as a zoom asks for them without the network.
      const fine = await fresh.evaluate(async () => {
        const image = new Image();
        image.src = 'pictures/bird@2x.png';
        await image.decode();
        return image.naturalWidth;
      });
      assert.equal(fine, 76);
    } finally {
      await context.close();
      await stop(site);
    }
  });

  it('takes a new build whole on the visit after it is there, never half of one', async () => {
    const [a, b] = [build('A'), build('B')];
    const hosted = join(scratch, 'hosted');
    cpSync(a, hosted, { recursive: true });
    const site = await serve({ [mount]: hosted });
    const url = `${site.url.slice(0, -1)}${mount}`;
    const context = await browser.createBrowserContext();
    try {
      const page = await visit(context, url);
      const versions = await watchWorkers(page);
      await offlineReady(page);
      assert.deepEqual(await builds(page), { page: 'A', script: 'A' });

      // A host halfway through the upload of B: its worker and page, A's script.
      for (const file of ['sw.js', 'index.html']) cpSync(join(b, file), join(hosted, file));
      let atRest = settledWorkers(versions);
      await restart(page);
      const halfway = await settleUpdate(page, versions, atRest);
      assert.equal(halfway.length, 1, JSON.stringify(halfway));
      assert.match(halfway[0], / test A [0-9a-f]{16}$/);
      await restart(page);
      assert.deepEqual(await builds(page), { page: 'A', script: 'A' });

      // The upload done: the next visit fetches B, the one after plays it, and A is gone.
      cpSync(b, hosted, { recursive: true });
      atRest = settledWorkers(versions);
      await restart(page);
      assert.deepEqual(await builds(page), { page: 'A', script: 'A' });
      const updated = await settleUpdate(page, versions, atRest);
      assert.equal(updated.length, 1, JSON.stringify(updated));
      assert.match(updated[0], / test B [0-9a-f]{16}$/);
      await restart(page);
      assert.deepEqual(await builds(page), { page: 'B', script: 'B' });
      const start = await scene(page);
      await page.keyboard.press('ArrowUp');
      assert.equal((await scene(page)).bird.top, start.bird.top - 15);
      assert.deepEqual(page.problems, []);
    } finally {
      await context.close();
      await stop(site);
    }
  });
});
