// The page's canvas against the frame the desktop shells compose for the same scene, size and
// scale (frame_reference: the same compositor over the same pictures). The labels and the button
// are the page's elements above the canvas: text is aside. Time is the test's own, so the scene
// is the first one.
import { after, before, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { canvasPixels, launchBrowser, openPage, startSite } from './harness.mjs';

const reference = process.env.SKYHOP_FRAME_REFERENCE;
const pictures = process.env.SKYHOP_PICTURES_DIR;

let browser;
let site;
let folder;

before(async () => {
  assert.ok(reference && pictures, 'SKYHOP_FRAME_REFERENCE and SKYHOP_PICTURES_DIR are set');
  site = await startSite();
  browser = await launchBrowser();
  folder = await mkdtemp(join(tmpdir(), 'skyhop-frame-'));
});

after(async () => {
  await browser?.close();
  await site?.close();
  if (folder) await rm(folder, { recursive: true, force: true });
});

async function composedFrame(scale, width, height) {
  const out = join(folder, `frame-${scale}.rgba`);
  await promisify(execFile)(process.execPath,
    ['--no-experimental-fetch', reference, pictures, String(scale), String(width), String(height),
      out]);
  return readFile(out);
}

// Blending on the canvas rounds a partly transparent pixel's channels its own way: a level or two
// apart at the pictures' edges, where the canvas's own scaling was tens of levels apart.
const mostLevels = 2;

for (const scale of [1, 1.25, 1.5, 2, 3]) {
  it(`shows the desktop shells' frame at devicePixelRatio ${scale}`, async (t) => {
    const page = await openPage(browser, site.url, { scale, width: 420, height: 520 });
    const canvas = await canvasPixels(page);
    await page.close();
    const frame = await composedFrame(scale, 378, 480);
    assert.equal(frame.length, canvas.width * canvas.height * 4, 'a frame of the canvas\'s size');
    let most = 0;
    let off = 0;
    let first = null;
    for (let i = 0; i < frame.length; i += 4) {
      for (let c = 0; c < 3; c += 1) {
        const levels = Math.abs(frame[i + c] - canvas.data[i + c]);
        most = Math.max(most, levels);
        if (levels > mostLevels) {
          off += 1;
          if (!first) first = { x: (i / 4) % canvas.width, y: Math.floor(i / 4 / canvas.width) };
        }
      }
    }
    t.diagnostic(`the most a channel differs: ${most} levels`);
    assert.equal(off, 0, `${off} channels more than ${mostLevels} levels off (the most ${most}), ` +
      `the first at ${JSON.stringify(first)}`);
  });
}
