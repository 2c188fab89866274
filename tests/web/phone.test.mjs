// The page on phones and tablets, in Chromium's mobile emulation (a touch screen, a device's
// viewport and pixel ratio): taps, zoom, scrolling, the area's fit and crispness, and keys.
// Time is the test's own, so that no tick moves the bird between two looks at it.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, scene, startSite } from './harness.mjs';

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

// On a phone the area is the whole screen; a tablet has room for it at its size.
const devices = [
  { name: 'a phone upright', width: 390, height: 844, scale: 3, area: [390, 844] },
  { name: 'a phone on its side', width: 844, height: 390, scale: 3, area: [844, 390] },
  { name: 'a small phone upright', width: 360, height: 740, scale: 2, area: [360, 740] },
  { name: 'a tablet upright', width: 820, height: 1180, scale: 2, area: [378, 480] },
];

// The page as a touch device opens it (the emulation reloads the page to take touch in).
async function openOn(device) {
  const page = await openPage(browser, site.url, { width: device.width, height: device.height,
                                                  scale: device.scale });
  await page.setViewport({ width: device.width, height: device.height,
                           deviceScaleFactor: device.scale, isMobile: true, hasTouch: true });
  await page.waitForFunction(() => globalThis.Module && Module.calledRun, { polling: 'raf' });
  await page.waitForFunction(() => matchMedia('(pointer: coarse)').matches, { polling: 'raf' });
  return page;
}

const layout = (page) => page.evaluate(() => {
  const area = document.getElementById('form').getBoundingClientRect();
  const canvas = document.querySelector('#form canvas');
  const box = canvas.getBoundingClientRect();
  const root = document.documentElement;
  return {
    area: [area.left, area.top, area.width, area.height],
    canvas: [canvas.width, canvas.height],
    canvasAt: [box.left * devicePixelRatio, box.top * devicePixelRatio],
    window: [innerWidth, innerHeight],
    scrollable: [root.scrollWidth - root.clientWidth, root.scrollHeight - root.clientHeight],
    zoom: visualViewport.scale,
    scrolled: [scrollX, scrollY, visualViewport.offsetLeft, visualViewport.offsetTop],
  };
});

// The bird's top in device pixels, where the scene's CSS pixels are thirds at a ratio of 3.
const birdTop = async (page) => {
  const top = (await scene(page)).bird.top;
  return Math.round(top * (await page.evaluate(() => devicePixelRatio)));
};

async function buttonCentre(page) {
  const box = await (await page.$('#form button')).boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
}

describe('on a touch screen', () => {
  for (const device of devices) {
    it(`fits ${device.name} without scrolling, drawn at the screen's own pixels`, async () => {
      const page = await openOn(device);
      const now = await layout(page);
      assert.deepEqual(now.area.slice(2), device.area, JSON.stringify(now));
      // Inside the window, and nothing to scroll either way.
      assert.ok(now.area[0] >= 0 && now.area[1] >= 0, JSON.stringify(now));
      assert.ok(now.area[0] + now.area[2] <= now.window[0], JSON.stringify(now));
      assert.ok(now.area[1] + now.area[3] <= now.window[1], JSON.stringify(now));
      assert.deepEqual(now.scrollable, [0, 0]);
      // A canvas pixel for every device pixel, on whole device pixels.
      assert.deepEqual(now.canvas, device.area.map((size) => Math.round(size * device.scale)));
      now.canvasAt.forEach((at) => assert.ok(Math.abs(at - Math.round(at)) < 1e-3, `${at}`));
      // The scene the rules laid out: the bird at its place, the three pairs' top pipes.
      const shown = await scene(page);
      assert.ok(shown.bird.top >= 200 && shown.bird.bottom <= 225, JSON.stringify(shown.bird));
      assert.equal(shown.pipes.length, 3, JSON.stringify(shown.pipes));
      // What the screen shows is the canvas's pixels, not a resampled copy.
      const clip = { x: now.area[0], y: now.area[1], width: 200, height: 240 };
      const shot = await page.screenshot({ clip, encoding: 'base64' });
      const off = await page.evaluate(async (png, scale) => {
        const image = new Image();
        image.src = `data:image/png;base64,${png}`;
        await image.decode();
        const shown = new OffscreenCanvas(image.width, image.height).getContext('2d');
        shown.drawImage(image, 0, 0);
        const screen = shown.getImageData(0, 0, image.width, image.height).data;
        const canvas = document.querySelector('#form canvas');
        const drawn = canvas.getContext('2d').getImageData(0, 0, image.width, image.height).data;
        let differing = 0;
        for (let i = 0; i < screen.length; i += 4) {
          for (let c = 0; c < 3; c += 1) if (Math.abs(screen[i + c] - drawn[i + c]) > 2) differing += 1;
        }
        return { differing, size: [image.width, image.height], expected: [200 * scale, 240 * scale] };
      }, shot, device.scale);
      assert.deepEqual(off.size, off.expected);
      assert.equal(off.differing, 0, JSON.stringify(off));
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }

  it('flaps once for every tap on the button, quick ones too, and never zooms', async () => {
    for (const device of devices.slice(0, 2)) {
      const page = await openOn(device);
      const start = await birdTop(page);
      const [x, y] = await buttonCentre(page);
      await page.touchscreen.tap(x, y);
      assert.equal(await birdTop(page), start - 15 * device.scale, device.name);
      // Eight more with no pause: each a flap, none taken for a double tap.
      for (let i = 0; i < 8; i += 1) await page.touchscreen.tap(x, y);
      assert.equal(await birdTop(page), start - 15 * 9 * device.scale, device.name);
      const now = await layout(page);
      assert.equal(now.zoom, 1, device.name);
      assert.deepEqual(now.scrolled, [0, 0, 0, 0], device.name);
      await page.close();
    }
  });

  it('neither scrolls nor zooms under a finger dragged or two fingers pinched on the game', async () => {
    for (const device of devices) {
      const page = await openOn(device);
      const devtools = await page.createCDPSession();
      const { area } = await layout(page);
      const [x, y] = [area[0] + area[2] / 2, area[1] + area[3] / 2];
      for (const [dx, dy] of [[0, -1], [0, 1], [-1, 0], [1, 0]]) {
        await page.touchscreen.touchStart(x, y);
        for (let step = 1; step <= 8; step += 1) {
          await page.touchscreen.touchMove(x + dx * 20 * step, y + dy * 20 * step);
        }
        await page.touchscreen.touchEnd();
      }
      const fingers = (apart) => [{ x: x - apart, y, id: 0 }, { x: x + apart, y, id: 1 }];
      await devtools.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(20) });
      for (let step = 1; step <= 8; step += 1) {
        await devtools.send('Input.dispatchTouchEvent', { type: 'touchMove',
                                                          touchPoints: fingers(20 + 12 * step) });
      }
      await devtools.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      const now = await layout(page);
      assert.equal(now.zoom, 1, device.name);
      assert.deepEqual(now.scrolled, [0, 0, 0, 0], device.name);
      await page.close();
    }
  });

  it('keeps the keys for a tablet with a keyboard: Up flaps, Tab and Space the button', async () => {
    const page = await openOn(devices[3]);
    const start = await birdTop(page);
    await page.keyboard.press('ArrowUp');
    assert.equal(await birdTop(page), start - 15 * 2);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BUTTON');
    await page.keyboard.press('Space');
    await page.keyboard.press('ArrowUp');
    assert.equal(await birdTop(page), start - 45 * 2);
    await page.close();
  });
});
