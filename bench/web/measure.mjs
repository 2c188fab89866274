// The page's figures, in Debian's headless Chromium on this machine, after the web build:
//   node bench/web/measure.mjs [--runs N]     (5 unless told)
// - first_frame_ms: from the navigation's start to the first animation frame after the program's
//   main() has drawn the scene (the frame that shows it), for build/web served on 127.0.0.1 and
//   for build/skyhop.html opened from disk; each run a fresh tab of a fresh browser, so nothing is
//   cached or compiled before.
// - idle_cpu_s: the CPU time of all of the browser's processes (browser, renderer, GPU, network,
//   as Chromium counts them: SystemInfo.getProcessInfo) over 10 s with the page open and nothing
//   done, against the same for a blank page and for the floor of anything that moves: a page
//   whose 378 x 480 canvas changes one pixel every second. The game's clocks tick meanwhile.
// - the bytes a player downloads, gzip -9 as a server would send them, file by file.
// Medians, with the least and the most, of the runs.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import { launchBrowser } from '../../tests/web/browser.mjs';
import { serve } from '../../scripts/web/serve.mjs';

const root = resolve(new URL('../..', import.meta.url).pathname);
const webDir = join(root, 'build/web');
const singlePage = join(root, 'build/skyhop.html');
const at = process.argv.indexOf('--runs');
const runs = at > 0 ? Number(process.argv[at + 1]) : 5;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const summary = (values, digits) =>
  `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)} to ` +
  `${Math.max(...values).toFixed(digits)})`;

function watchFirstFrame() {
  const look = () => {
    if (globalThis.Module && Module.calledRun) window.firstFrameAt = performance.now();
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

async function firstFrame(url) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 600, height: 700, deviceScaleFactor: 1 });
    await page.evaluateOnNewDocument(watchFirstFrame);
    await page.goto(url);
    await page.waitForFunction(() => window.firstFrameAt !== undefined, { polling: 50 });
    return await page.evaluate(() => window.firstFrameAt);
  } finally {
    await browser.close();
  }
}

async function idleCpu(url) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 600, height: 700, deviceScaleFactor: 1 });
    await page.goto(url);
    await new Promise((done) => setTimeout(done, 2000));  // past the start
    const session = await browser.target().createCDPSession();
    const cpu = async () => (await session.send('SystemInfo.getProcessInfo')).processInfo
      .reduce((sum, process) => sum + process.cpuTime, 0);
    const before = await cpu();
    await new Promise((done) => setTimeout(done, 10_000));
    return (await cpu()) - before;
  } finally {
    await browser.close();
  }
}

function sizes() {
  const rows = [];
  const add = (label, file) => {
    const bytes = readFileSync(file);
    rows.push([label, bytes.length, gzipSync(bytes, { level: 9 }).length]);
  };
  for (const name of ['index.html', 'skyhop.js', 'skyhop.wasm', 'icon.png']) {
    add(name, join(webDir, name));
  }
  const pictures = join(webDir, 'pictures');
  for (const scale of ['', '@2x']) {
    const files = readdirSync(pictures).filter((f) => (scale ? f.includes('@2x') : !f.includes('@')));
    const raw = files.reduce((sum, f) => sum + statSync(join(pictures, f)).size, 0);
    const packed = files.reduce((sum, f) => sum + gzipSync(readFileSync(join(pictures, f)),
                                                           { level: 9 }).length, 0);
    rows.push([`pictures${scale || ' at 1'} (${files.length} files)`, raw, packed]);
  }
  add('skyhop.html (one file)', singlePage);
  return rows;
}

const site = await serve(webDir);
try {
  const served = [];
  const fromDisk = [];
  for (let run = 0; run < runs; run += 1) {
    served.push(await firstFrame(site.url));
    fromDisk.push(await firstFrame(pathToFileURL(singlePage).href));
  }
  console.log(`first_frame_ms, served:    ${summary(served, 1)}`);
  console.log(`first_frame_ms, from disk: ${summary(fromDisk, 1)}`);
  const floor = 'data:text/html,' + encodeURIComponent(
    '<!doctype html><title>floor</title><canvas width=378 height=480></canvas><script>' +
    'const c = document.querySelector("canvas").getContext("2d"); let n = 0;' +
    'setInterval(() => { c.fillStyle = n++ % 2 ? "#000" : "#fff"; c.fillRect(0, 0, 1, 1); }, 1000);' +
    '</script>');
  const game = [];
  const blank = [];
  const moving = [];
  for (let run = 0; run < runs; run += 1) {
    game.push(await idleCpu(site.url));
    blank.push(await idleCpu('about:blank'));
    moving.push(await idleCpu(floor));
  }
  console.log(`idle_cpu_s over 10 s, game page:  ${summary(game, 3)}`);
  console.log(`idle_cpu_s over 10 s, blank page: ${summary(blank, 3)}`);
  console.log(`idle_cpu_s over 10 s, one pixel a second: ${summary(moving, 3)}`);
  console.log('bytes (raw, gzip -9):');
  for (const [label, raw, packed] of sizes()) console.log(`  ${label}: ${raw}, ${packed}`);
} finally {
  await site.close();
}
