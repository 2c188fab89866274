// What the browser suite shares: the built page served on 127.0.0.1, pages opened in Chromium with
// or without a clock of the test's own, and the scene as a player sees it, read from the
// canvas's pixels and the page's elements.
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../../scripts/web/serve.mjs';
import { launchBrowser } from './browser.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = process.env.SKYHOP_WEB_DIR ?? resolve(root, 'build/web');
export const singlePage = process.env.SKYHOP_WEB_SINGLE_PAGE ?? resolve(root, 'build/skyhop.html');
// The rules' numbers and the table of shell behaviours, as every suite reads them.
export const rules = JSON.parse(readFileSync(resolve(root, 'tests/support/rules.json'), 'utf8'));
export const behaviours = JSON.parse(
  readFileSync(resolve(root, 'tests/support/shell_behaviours.json'), 'utf8'));
export const probeDir = process.env.SKYHOP_PROBE_DIR ?? resolve(root, 'build/wasm/tests/web/probe');

export async function startSite() {
  return serve({ '/': webDir, '/probe/': probeDir });
}

export { launchBrowser };

// Replaces the page's setTimeout and performance.now before any of its scripts runs, so that the
// test says when time passes: advance(ms) lets time run, firing every timer on time as it falls
// due; wakeLate(ms) lets ms pass with every timer held back, then fires the ones due, once each,
// as a browser does to a hidden page's timers. Nothing else of the page's depends on them.
function installTestClock() {
  let now = 0;
  let nextId = 1;
  const timers = new Map();
  performance.now = () => now;
  window.setTimeout = (callback, delay = 0, ...args) => {
    const id = nextId++;
    timers.set(id, { at: now + Math.max(0, Number(delay) || 0), callback, args });
    return id;
  };
  window.clearTimeout = (id) => timers.delete(id);
  const fireDue = (until) => {
    for (;;) {
      let first = null;
      for (const [id, timer] of timers) {
        if (timer.at <= until && (first === null || timer.at < first[1].at)) first = [id, timer];
      }
      if (first === null) return;
      timers.delete(first[0]);
      now = Math.max(now, first[1].at);
      first[1].callback(...first[1].args);
    }
  };
  window.testClock = {
    advance(ms) {
      const end = now + ms;
      fireDue(end);
      now = end;
    },
    // ms pass and no timer fires: the time a frozen page does not see go by.
    pass(ms) {
      now += ms;
    },
    wakeLate(ms) {
      now += ms;
      const due = [...timers.entries()].filter(([, timer]) => timer.at <= now);
      for (const [id, timer] of due) {
        timers.delete(id);
        timer.callback(...timer.args);
      }
    },
    pending: () => timers.size,
  };
}

// Opens url in a new tab and waits until the program has started (its main() has run, so the
// first frame is drawn), unless started is false. Console errors and page errors are collected in
// page.problems. prepare(page) runs before the page is loaded.
export async function openPage(browser, url, { scale = 1, testClock = true, width = 600,
                                               height = 700, prepare = null,
                                               started = true } = {}) {
  const page = await browser.newPage();
  page.problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') page.problems.push(message.text());
  });
  page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
  await page.setViewport({ width, height, deviceScaleFactor: scale });
  if (testClock) await page.evaluateOnNewDocument(installTestClock);
  if (prepare) await prepare(page);
  await page.goto(url);
  if (started) {
    await page.waitForFunction(() => globalThis.Module && Module.calledRun, { polling: 'raf' });
  }
  return page;
}

export const advance = (page, ms) => page.evaluate((ms) => testClock.advance(ms), ms);

// The scene from the canvas's pixels, in CSS pixels (canvas pixels / scale): the bird's box (its
// yellow) and, along a row, where the green runs of the pipes begin and end.
export async function scene(page, { row = 30 } = {}) {
  return page.evaluate((row) => {
    const canvas = document.querySelector('#form canvas');
    const scale = devicePixelRatio;
    const { width, height } = canvas;
    const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    const at = (x, y) => data.subarray((y * width + x) * 4, (y * width + x) * 4 + 3);
    const yellow = ([r, g, b]) => r > 150 && g > 120 && b < 100 && r - b > 90;
    const green = ([r, g, b]) => g > b + 50 && g >= r && g > 100;
    let bird = null;
    // The bird lives left of the pipes: its column band is enough to search.
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < Math.min(width, Math.round(100 * scale)); x += 1) {
        if (!yellow(at(x, y))) continue;
        if (!bird) bird = { left: x, top: y, right: x + 1, bottom: y + 1 };
        bird.left = Math.min(bird.left, x);
        bird.right = Math.max(bird.right, x + 1);
        bird.bottom = Math.max(bird.bottom, y + 1);
        bird.top = Math.min(bird.top, y);
      }
    }
    const runs = [];
    const y = Math.round(row * scale);
    for (let x = 0; x < width && y < height; x += 1) {
      if (!green(at(x, y))) continue;
      const last = runs[runs.length - 1];
      if (last && last.end === x) last.end = x + 1;
      else runs.push({ start: x, end: x + 1 });
    }
    const css = (v) => v / scale;
    return {
      canvas: { width, height },
      bird: bird && { left: css(bird.left), top: css(bird.top), right: css(bird.right),
                      bottom: css(bird.bottom) },
      pipes: runs.filter((run) => run.end - run.start > 5 * scale)
        .map((run) => ({ start: css(run.start), end: css(run.end) })),
    };
  }, row);
}

export const labels = (page) => page.$$eval('#form [role=status]', (all) =>
  all.map((label) => label.textContent));

export const canvasPixels = (page) => page.evaluate(() => {
  const canvas = document.querySelector('#form canvas');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  return { width: canvas.width, height: canvas.height, data: Array.from(data) };
});

export async function flapKeys(page, count) {
  for (let i = 0; i < count; i += 1) await page.keyboard.press('ArrowUp');
}

// Draws the whole canvas again and returns how many bytes of it differ from what the partial
// repaints had left.
export const repaintDifference = (page) => page.evaluate(() => {
  const canvas = document.querySelector('#form canvas');
  const context = canvas.getContext('2d');
  const before = context.getImageData(0, 0, canvas.width, canvas.height).data;
  Module._skyhop_repaint_all();
  const after = context.getImageData(0, 0, canvas.width, canvas.height).data;
  let differing = 0;
  for (let i = 0; i < before.length; i += 1) if (before[i] !== after[i]) differing += 1;
  return differing;
});
