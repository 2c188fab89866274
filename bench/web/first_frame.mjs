// The page against the least page of its shape, side by side in one run, in Debian's headless
// Chromium on this machine, after the web build:
//   node bench/web/first_frame.mjs [--pairs N] [--idle-seconds S] [FOLDER...]   (5 pairs, 10 s, build/web)
// The least page is a 378 x 480 canvas with six rectangles and two numbers, drawn at once and
// again every second, in one HTML file with its script inside. Both are served from 127.0.0.1 by
// the server below, which sends every file gzip-compressed (as a web host's compression does) and
// lets nothing be cached. Each pair measures the game (A) and the least page (B) in a fresh
// browser each, in the order A B, then B A in the next pair (ABBA), so that a machine that slows
// down or speeds up during the run weighs on both alike. Given several folders (two builds, say
// before and after a change), each pair measures every one of them and the least page, in that
// order and then in the reverse one, so that they are compared in one run on the same load.
// - first_frame_ms: from the navigation's start to the first animation frame after the whole
//   scene has been drawn (the game: its program's main() has run, the pictures it waited for in
//   place; the least page: its first drawing).
// - idle_main_ms: the renderer's main thread busy time (the protocol's Performance.getMetrics,
//   TaskDuration) over S seconds with the page open and nothing done, 2 s after it started.
// - bytes: what the page's requests carried over the wire (transferSize, gzip-compressed).
// Prints each figure's median for both pages, with the least and the most, and the median of the
// pairs' ratios.
import { createServer } from 'node:http';
import { readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchBrowser } from '../../tests/web/browser.mjs';

const root = resolve(new URL('../..', import.meta.url).pathname);
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const pairs = option('--pairs', 5);
const idleSeconds = option('--idle-seconds', 10);
const given = process.argv.slice(2).filter((arg, i, all) => !arg.startsWith('--') &&
  !(i > 0 && all[i - 1].startsWith('--')));
const folders = given.length ? given : [join(root, 'build/web')];

const leastPage = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>least</title>
<style>body { margin: 0; padding: 16px; display: flex; justify-content: center; }</style></head>
<body><canvas width="378" height="480"></canvas>
<script>
  const context = document.querySelector('canvas').getContext('2d', { alpha: false });
  let second = 0;
  function draw() {
    context.fillStyle = '#4a90d9'; context.fillRect(0, 0, 378, 440);
    context.fillStyle = '#d8c27a'; context.fillRect(0, 440, 378, 40);
    context.fillStyle = '#3c9a3c';
    for (const x of [104, 208, 312]) context.fillRect(x - second % 100, 0, 40, 180);
    context.fillStyle = '#f2d230'; context.fillRect(16, 200 + (second * 25) % 200, 33, 25);
    context.fillStyle = '#000'; context.font = '15px sans-serif';
    context.fillText(String(second), 100, 465); context.fillText(String(second % 7), 160, 465);
  }
  draw();
  window.sceneDrawn = true;
  setInterval(() => { second += 1; draw(); }, 1000);
</script></body></html>
`;

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.png': 'image/png', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
};
const compressed = new Map();
function gzipped(file) {
  const { mtimeMs } = statSync(file);
  const known = compressed.get(file);
  if (known && known.mtimeMs === mtimeMs) return known.bytes;
  const bytes = gzipSync(readFileSync(file), { level: 9 });
  compressed.set(file, { mtimeMs, bytes });
  return bytes;
}

// Folder i is served under /i/, the least page as /least/.
function startServer() {
  const bases = folders.map((folder) => resolve(folder));
  const server = createServer((request, response) => {
    let path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    let body;
    let type;
    const [, index, rest] = /^\/(\d+)(\/.*)$/.exec(path) ?? [];
    const base = bases[Number(index)];
    if (path === '/least/') {
      body = gzipSync(Buffer.from(leastPage), { level: 9 });
      type = types['.html'];
    } else {
      path = rest ?? '';
      if (path.endsWith('/')) path += 'index.html';
      try {
        if (!base) throw new Error('no folder');
        const file = normalize(join(base, path));
        if (!file.startsWith(base + sep) || !statSync(file).isFile()) throw new Error('no file');
        body = gzipped(file);
        type = types[extname(file)] ?? 'application/octet-stream';
      } catch {
        response.writeHead(404).end();
        return;
      }
    }
    response.writeHead(200, {
      'Content-Type': type, 'Content-Encoding': 'gzip', 'Content-Length': body.length,
      'Cache-Control': 'no-store',
    });
    response.end(body);
  });
  return new Promise((ready) => server.listen(0, '127.0.0.1', () => ready(server)));
}

function watchFirstFrame() {
  const look = () => {
    if ((globalThis.Module && Module.calledRun) || globalThis.sceneDrawn) {
      window.firstFrameAt = performance.now();
    } else {
      requestAnimationFrame(look);
    }
  };
  requestAnimationFrame(look);
}

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

async function measure(url) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 600, height: 700, deviceScaleFactor: 1 });
    await page.evaluateOnNewDocument(watchFirstFrame);
    const session = await page.createCDPSession();
    await session.send('Performance.enable');
    await page.goto(url);
    await page.waitForFunction(() => window.firstFrameAt !== undefined, { polling: 50, timeout: 0 });
    const firstFrame = await page.evaluate(() => window.firstFrameAt);
    await pause(2000);
    const busy = async () => (await session.send('Performance.getMetrics')).metrics
      .find((metric) => metric.name === 'TaskDuration').value;
    const before = await busy();
    await pause(idleSeconds * 1000);
    const idle = ((await busy()) - before) * 1000;
    const bytes = await page.evaluate(() => [
      ...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource'),
    ].reduce((sum, entry) => sum + entry.transferSize, 0));
    return { firstFrame, idle, bytes };
  } finally {
    await browser.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const summary = (values, digits) => `${median(values).toFixed(digits)} ` +
  `(${Math.min(...values).toFixed(digits)} to ${Math.max(...values).toFixed(digits)})`;

const server = await startServer();
const base = `http://127.0.0.1:${server.address().port}/`;
try {
  const pages = [...folders.map((folder, i) => ({ name: i, url: `${base}${i}/` })),
                 { name: 'least', url: `${base}least/` }];
  const runs = new Map(pages.map((page) => [page.name, []]));
  for (let pair = 0; pair < pairs; pair += 1) {
    const order = pair % 2 === 0 ? pages : [...pages].reverse();
    for (const page of order) runs.get(page.name).push(await measure(page.url));
  }
  for (const [figure, digits] of [['firstFrame', 1], ['idle', 1], ['bytes', 0]]) {
    const least = runs.get('least').map((run) => run[figure]);
    for (const [i, folder] of folders.entries()) {
      const game = runs.get(i).map((run) => run[figure]);
      const ratios = game.map((value, i) => value / least[i]);
      const which = folders.length > 1 ? ` (${folder})` : '';
      console.log(`${figure}${which}: game ${summary(game, digits)}, least page ` +
                  `${summary(least, digits)}, ratio ${summary(ratios, 2)}`);
    }
  }
} finally {
  server.close();
}
