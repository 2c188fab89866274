// The table of shell behaviours (tests/support/shell_behaviours.json), run against the web shell
// in headless Chromium: every row as the browser's own input (the DevTools protocol's key and
// mouse events), judged on what the page shows. The time is the test's own (harness.mjs).
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  advance, behaviours as table, labels, launchBrowser, openPage, rules, scene, startSite,
} from './harness.mjs';

// The table's keys as a browser reports them; location 3 is the keypad's.
const keys = {
  Up: { key: 'ArrowUp', code: 'ArrowUp', keyCode: 38 },
  KeypadUp: { key: 'ArrowUp', code: 'Numpad8', keyCode: 38, location: 3 },
  Down: { key: 'ArrowDown', code: 'ArrowDown', keyCode: 40 },
  Left: { key: 'ArrowLeft', code: 'ArrowLeft', keyCode: 37 },
  Right: { key: 'ArrowRight', code: 'ArrowRight', keyCode: 39 },
  PageUp: { key: 'PageUp', code: 'PageUp', keyCode: 33 },
  Escape: { key: 'Escape', code: 'Escape', keyCode: 27 },
  Space: { key: ' ', code: 'Space', keyCode: 32, text: ' ' },
  Return: { key: 'Enter', code: 'Enter', keyCode: 13, text: '\r' },
  KeypadEnter: { key: 'Enter', code: 'NumpadEnter', keyCode: 13, text: '\r', location: 3 },
  Tab: { key: 'Tab', code: 'Tab', keyCode: 9 },
  W: { key: 'w', code: 'KeyW', keyCode: 87, text: 'w' },
  T: { key: 't', code: 'KeyT', keyCode: 84, text: 't' },
  X: { key: 'x', code: 'KeyX', keyCode: 88, text: 'x' },
  Digit8: { key: '8', code: 'Digit8', keyCode: 56, text: '8' },
};
// The protocol's modifier bits.
const modifierBits = { Alt: 1, Ctrl: 2, Meta: 4, Shift: 8 };

// The key pressed, auto-repeated `repeats` times, then released, with the modifiers held; a
// character only where no Ctrl, Alt or Meta is held, as a keyboard gives it.
async function pressAndHold(page, name, modifiers = [], repeats = 0) {
  const key = keys[name];
  assert.ok(key, `no browser key for ${name}`);
  const session = await page.createCDPSession();
  const bits = modifiers.reduce((sum, modifier) => sum + modifierBits[modifier], 0);
  const text = key.text && !(bits & (modifierBits.Alt | modifierBits.Ctrl | modifierBits.Meta))
    ? key.text : undefined;
  const event = {
    key: key.key, code: key.code, windowsVirtualKeyCode: key.keyCode,
    nativeVirtualKeyCode: key.keyCode, location: key.location ?? 0, modifiers: bits,
  };
  for (let i = 0; i <= repeats; i += 1) {
    await session.send('Input.dispatchKeyEvent', {
      ...event, type: text ? 'keyDown' : 'rawKeyDown', text, unmodifiedText: text,
      autoRepeat: i > 0,
    });
  }
  await session.send('Input.dispatchKeyEvent', { ...event, type: 'keyUp' });
  await session.detach();
}

// The hint of the form's control that holds the focus ('' for none).
const focusedHint = (page) => page.evaluate(() => {
  const active = document.activeElement;
  return active && active.closest('#form') && active !== document.querySelector('#form')
    ? active.title : '';
});

// A click at a point of the form's client area, in its coordinates.
async function clickAt(page, [x, y]) {
  const box = await (await page.$('#form')).boundingBox();
  const border = await page.$eval('#form', (form) => [form.clientLeft, form.clientTop]);
  await page.mouse.click(box.x + border[0] + x, box.y + border[1] + y);
}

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

// One page for every row: opening one costs seconds on a busy machine. Between rows the bird is
// let fall back (the clock is the test's) so that it stays in sight, and the focus and the
// scroll position go back to the page's start.
describe('keys on the game\'s form', () => {
  let page;
  before(async () => {
    page = await openPage(browser, site.url, { height: 300 });
  });
  after(async () => {
    await page?.close();
  });
  for (const row of table.keys) {
    it(row.name, async () => {
      while ((await scene(page)).bird.top < rules.BirdTop) await advance(page, rules.TickInterval);
      await page.evaluate(() => {
        document.activeElement?.blur();
        scrollTo(0, 0);
      });
      const start = (await scene(page)).bird.top;
      if (row.focus === 'button') {
        await page.$eval('#form button', (button) => button.focus({ preventScroll: true }));
      }
      await pressAndHold(page, row.key, row.modifiers, row.repeats);
      assert.equal((await scene(page)).bird.top, start - row.flaps * rules.FlapStep);
      const tag = await page.evaluate(() => document.activeElement.tagName);
      assert.equal(tag, row.focus === 'button' ? 'BUTTON' : 'BODY', 'the focus moved');
      assert.equal(await page.evaluate(() => scrollY), 0, 'the page scrolled');
    });
  }
});

describe('focus on the controls form', () => {
  for (const row of table.focus) {
    it(row.name, async () => {
      const page = await openPage(browser, `${site.url}probe/?form=controls`);
      let step = 0;
      for (const each of row.steps) {
        step += 1;
        if (each.action === 'Click') {
          await clickAt(page, each.at);
        } else {
          await pressAndHold(page, 'Tab', each.action === 'ShiftTab' ? ['Shift'] : []);
        }
        assert.equal(await focusedHint(page), each.focused,
                     `step ${step}: ${each.action} ${each.target}`);
      }
      await page.close();
    });
  }
});

describe('a failing handler', () => {
  for (const row of table.failures) {
    it(row.name, async () => {
      const page = await openPage(browser, `${site.url}probe/?form=failing`);
      for (const event of row.events) {
        if (event === 'Click') await page.click('#form button');
        else if (event === 'Tick') await advance(page, rules.TickInterval);
        else await pressAndHold(page, event);
      }
      assert.deepEqual(page.problems.filter((line) => line.startsWith('skyhop:')), row.reports);
      assert.deepEqual(await labels(page), row.shown,
                       'what the handlers did before they failed is shown');
      await page.close();
    });
  }
});

describe('hints and accessible names on the game\'s form', () => {
  let page;
  before(async () => {
    page = await openPage(browser, site.url);
  });
  after(async () => {
    await page?.close();
  });
  for (const row of table.names) {
    it(row.control, async () => {
      const tips = await page.$$eval('#form [title]', (all) => all.map((e) => e.title));
      assert.ok(tips.includes(row.hint), `no tooltip ${row.hint} among ${tips}`);
      const tree = await page.accessibility.snapshot({ interestingOnly: false });
      const found = [];
      const walk = (node) => {
        if (node.name === row.hint) found.push(node.role);
        for (const child of node.children ?? []) walk(child);
      };
      walk(tree);
      assert.deepEqual(found, [row.role === 'button' ? 'button' : 'status']);
    });
  }
});

describe('the arrow', () => {
  for (const arrow of table.arrow) {
    // Pixel by pixel over the button, as the screen shows it: well inside the outline the
    // arrow's colour at its alpha over what is behind the button, well outside only that.
    it(arrow.name, async () => {
      const page = await openPage(browser, `${site.url}probe/?form=controls`);
      const button = await page.$(`#form button[title="${arrow.control}"]`);
      assert.ok(button, `no button ${arrow.control}`);
      const box = await button.boundingBox();
      const png = await page.screenshot({ clip: box, encoding: 'base64' });
      const shot = await page.evaluate(async (data) => {
        const image = new Image();
        image.src = `data:image/png;base64,${data}`;
        await image.decode();
        const canvas = new OffscreenCanvas(image.width, image.height).getContext('2d');
        canvas.drawImage(image, 0, 0);
        return { width: image.width, height: image.height,
                 data: Array.from(canvas.getImageData(0, 0, image.width, image.height).data) };
      }, png);
      const at = (x, y) => shot.data.slice((y * shot.width + x) * 4, (y * shot.width + x) * 4 + 3);
      const background = at(2, 2);
      const over = (channel, alpha, under) => (channel * alpha + under * (255 - alpha)) / 255;
      let inside = 0;
      for (let y = 0; y < shot.height; y += 1) {
        for (let x = 0; x < shot.width; x += 1) {
          const part = arrowPartAt(arrow, x + 0.5 - shot.width / 2, y + 0.5 - shot.height / 2);
          if (part === 'edge') continue;
          const alpha = part === 'inside' ? arrow.alpha : 0;
          if (part === 'inside') inside += 1;
          const expected = [arrow.red, arrow.green, arrow.blue]
            .map((channel, c) => over(channel, alpha, background[c]));
          const got = at(x, y);
          for (let c = 0; c < 3; c += 1) {
            assert.ok(Math.abs(got[c] - expected[c]) <= 3,
                      `${part} the arrow at ${x},${y}, channel ${c}: ${got[c]} for ${expected[c]}`);
          }
        }
      }
      assert.ok(inside > 40, `only ${inside} pixels well inside the arrow`);
      await page.close();
    });
  }
});

// Where a pixel's centre lies against the arrow (x, y from the square's centre, in pixels):
// well inside, well outside, or within `margin` of the outline, where antialiasing and each
// shell's rounding may differ.
function arrowPartAt(arrow, x, y, margin = 1.5) {
  const points = arrow.polygon.map(([px, py]) => [px * arrow.side, py * arrow.side]);
  let inside = false;
  let nearest = Infinity;
  for (let i = 0, j = points.length - 1; i < points.length; j = i, i += 1) {
    const [ax, ay] = points[j];
    const [bx, by] = points[i];
    if ((by > y) !== (ay > y) && x < ax + ((y - ay) * (bx - ax)) / (by - ay)) inside = !inside;
    const dx = bx - ax;
    const dy = by - ay;
    const t = Math.min(1, Math.max(0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)));
    nearest = Math.min(nearest, Math.hypot(x - (ax + t * dx), y - (ay + t * dy)));
  }
  if (nearest < margin) return 'edge';
  return inside ? 'inside' : 'outside';
}
