// The page in a real headless Chromium, judged as a player sees it: the canvas's pixels, the
// page's elements, the focus, the console. Time is the test's own (harness.mjs, installTestClock)
// except where the real clocks are the point.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';
import {
  advance, canvasPixels, flapKeys, labels, launchBrowser, openPage, repaintDifference, rules,
  scene, singlePage, startSite,
} from './harness.mjs';

const {
  FallStep, FlapStep, ScrollStep, ClientWidth, ClientHeight, PipeWidth, BirdLeft, BirdTop, BirdWidth,
  BirdHeight,
} = rules;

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

// The start scene's pipes at row 30, where all three top pipes hang: each run of green begins
// where a pipe's picture turns opaque, a pixel or two inside its rectangle.
const startPipes = rules.PairLefts;

function assertPipesAt(pipes, lefts, message) {
  assert.equal(pipes.length, lefts.length, `${message}: ${JSON.stringify(pipes)}`);
  pipes.forEach((pipe, i) => {
    assert.ok(pipe.start >= lefts[i] && pipe.start <= lefts[i] + 4,
              `${message}: pipe ${i} at ${pipe.start}, its rectangle at ${lefts[i]}`);
    assert.ok(pipe.end <= lefts[i] + PipeWidth && pipe.end >= lefts[i] + PipeWidth - 5,
              `${message}: pipe ${i} ends at ${pipe.end}`);
  });
}

// A pair thrown out by a hit, at left, partly beyond the area's right edge.
function assertThrownTo(pipe, left, edge) {
  assert.ok(pipe, 'no pipe where the thrown pair should be');
  assert.ok(pipe.start >= left && pipe.start <= left + 3, `thrown pair at ${pipe.start}`);
  assert.equal(pipe.end, edge);
}

describe('the start', () => {
  it('shows the scene of a fresh form: title, area, bird, pipes, counters, no focus', async () => {
    const page = await openPage(browser, site.url);
    assert.equal(await page.title(), 'Form1');
    const area = await page.$eval('#form', (form) => [form.clientWidth, form.clientHeight]);
    assert.deepEqual(area, [ClientWidth, ClientHeight]);
    const now = await scene(page);
    assert.deepEqual(now.canvas, { width: ClientWidth, height: ClientHeight });
    // The bird's picture fills its rectangle (16,200 33 x 25); its yellow lies inside.
    assert.ok(now.bird.left >= BirdLeft && now.bird.right <= BirdLeft + BirdWidth,
              JSON.stringify(now.bird));
    assert.ok(now.bird.top >= BirdTop && now.bird.bottom <= BirdTop + BirdHeight,
              JSON.stringify(now.bird));
    assertPipesAt(now.pipes, startPipes, 'at start');
    assert.deepEqual(await labels(page), ['0', '0']);
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
    const button = await page.$eval('#form button', (b) => [b.offsetLeft, b.offsetTop,
                                                             b.offsetWidth, b.offsetHeight]);
    assert.deepEqual(button, [0, 448, 80, 32]);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it(`keeps the real clocks running: every second the bird sinks ${FallStep} and the pipes move ${ScrollStep}`, async () => {
    const page = await openPage(browser, site.url, { testClock: false });
    const start = await scene(page);
    // Two ticks of each clock, however long the machine takes to show them.
    await page.waitForFunction((top) => {
      const canvas = document.querySelector('#form canvas');
      const data = canvas.getContext('2d').getImageData(30, top + 50, 1, 1).data;
      return data[0] > 150 && data[2] < 100;
    }, { polling: 100, timeout: 20_000 }, Math.round(start.bird.top + 5));
    const now = await scene(page);
    assert.equal(now.bird.top - start.bird.top, 2 * FallStep);
    assertPipesAt(now.pipes, startPipes.map((x) => x - 2 * ScrollStep), 'after two real ticks');
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

describe('the rules in the page', () => {
  it(`moves the bird exactly +${FallStep} and every pipe exactly -${ScrollStep} a tick`, async () => {
    const page = await openPage(browser, site.url);
    const start = await scene(page);
    for (let tick = 1; tick <= 3; tick += 1) {
      await advance(page, 1000);
      const now = await scene(page);
      assert.equal(now.bird.top - start.bird.top, FallStep * tick, `tick ${tick}`);
      assert.equal(now.bird.left, start.bird.left);
      now.pipes.forEach((pipe, i) => assert.equal(pipe.start - start.pipes[i].start,
                                                  -ScrollStep * tick));
    }
    await page.close();
  });

  it('counts a hit and throws the pair out to the area\'s width', async () => {
    const page = await openPage(browser, site.url);
    // Pair 1's bottom pipe reaches the sunken bird on the 7th fall tick.
    await advance(page, 6000);
    assert.deepEqual(await labels(page), ['0', '0']);
    await advance(page, 1000);
    assert.deepEqual(await labels(page), ['0', '1']);
    // Thrown to Form1.Width (378), then moved on by the same second's scroll tick.
    const pipes = (await scene(page)).pipes;
    assertPipesAt(pipes.slice(0, 2), [138, 242], 'after the hit');
    assertThrownTo(pipes[2], ClientWidth - ScrollStep, ClientWidth);
    await page.close();
  });

  it('recycles a pair that passed the left edge at the right edge, and scores', async () => {
    const page = await openPage(browser, site.url);
    await advance(page, 6000);
    // The bird flown through pair 1's opening (177 to 248) while the pair passes it.
    await flapKeys(page, 9);
    for (let tick = 7; tick <= 10; tick += 1) {
      await advance(page, 1000);
      await flapKeys(page, 2);
    }
    await advance(page, 1000);
    assert.deepEqual(await labels(page), ['1', '0']);
    // The pair stands at 338, flush with the right edge: green in its column, above or below its
    // new opening.
    const column = await page.evaluate(() => {
      const canvas = document.querySelector('#form canvas');
      const data = canvas.getContext('2d').getImageData(358, 0, 1, 440).data;
      let green = 0;
      for (let y = 0; y < 440; y += 1) {
        const [r, g, b] = data.subarray(y * 4, y * 4 + 3);
        if (g > b + 50 && g >= r && g > 100) green += 1;
      }
      return green;
    });
    assert.ok(column >= 100, `${column} green rows in the recycled pair's column`);
    assertPipesAt((await scene(page)).pipes.slice(0, 2), [98, 202], 'pairs 2 and 3 scrolled on');
    await page.close();
  });

  it('catches up the ticks a late wake-up held back, as a hidden page gets them', async () => {
    // One page at a time: a page behind another is hidden, and its wake-ups are its worker's.
    const onTime = await openPage(browser, site.url);
    await advance(onTime, 7000);
    const expected = await canvasPixels(onTime);
    await onTime.close();
    const late = await openPage(browser, site.url);
    // Three ticks of each clock late, the most a wake-up catches up on.
    await advance(late, 4000);
    await late.evaluate(() => testClock.wakeLate(3000));
    // The same ticks in the same order: the hit of the 7th fall tick included.
    assert.deepEqual(await labels(late), ['0', '1']);
    assert.deepEqual(await canvasPixels(late), expected);
    assert.equal(await late.evaluate(() => testClock.pending()), 1);
    await late.close();
  });

  it('keeps ticking while the page is hidden, woken by its worker', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 600, height: 700, deviceScaleFactor: 1 });
    // The waits the page hands its worker, as they go.
    await page.evaluateOnNewDocument(() => {
      window.workerWaits = [];
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (wait, ...rest) {
        if (wait >= 0) window.workerWaits.push(wait);
        return post.call(this, wait, ...rest);
      };
    });
    await page.goto(site.url);
    await page.waitForFunction(() => globalThis.Module && Module.calledRun, { polling: 'raf' });
    const start = (await scene(page)).bird.top;
    const front = await browser.newPage();
    assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
    // Three wake-ups asked of the worker: two came, each with its ticks.
    await page.waitForFunction(() => window.workerWaits.length >= 3, { polling: 100,
                                                                      timeout: 20_000 });
    await front.close();
    await page.bringToFront();
    const ticks = ((await scene(page)).bird.top - start) / FallStep;
    assert.ok(Number.isInteger(ticks) && ticks >= 2, `the bird moved ${ticks} ticks`);
    await page.close();
  });

  it('draws after partial repaints exactly what a full repaint draws', async () => {
    for (const scale of [1, 1.5]) {
      const page = await openPage(browser, site.url, { scale });
      // Ticks, flaps, hits and a recycle: pipes moving, thrown out and back, the bird over them.
      for (let second = 1; second <= 14; second += 1) {
        await advance(page, 1000);
        await flapKeys(page, 2);
        assert.equal(await repaintDifference(page), 0, `at ${scale}, second ${second}`);
      }
      assert.notDeepEqual(await labels(page), ['0', '0']);
      await page.close();
    }
  });
});

describe('flaps', () => {
  it(`lifts the bird ${FlapStep} for every Up key-down: modifiers and auto-repeats too`, async () => {
    const page = await openPage(browser, site.url, { height: 300 });
    const start = (await scene(page)).bird.top;
    await page.keyboard.press('ArrowUp');
    assert.equal((await scene(page)).bird.top, start - FlapStep);
    for (const modifier of ['Shift', 'Control', 'Alt']) {
      await page.keyboard.down(modifier);
      await page.keyboard.press('ArrowUp');
      await page.keyboard.up(modifier);
    }
    assert.equal((await scene(page)).bird.top, start - 4 * FlapStep);
    // Held: the first key-down and two auto-repeats.
    await page.keyboard.down('ArrowUp');
    await page.keyboard.down('ArrowUp');
    await page.keyboard.down('ArrowUp');
    await page.keyboard.up('ArrowUp');
    assert.equal((await scene(page)).bird.top, start - 7 * FlapStep);
    // The page is taller than the window here, and none of it scrolled.
    assert.equal(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight), true);
    assert.equal(await page.evaluate(() => scrollY), 0);
    await page.close();
  });

  it('takes no flap from other keys, nor from Space or Enter while nothing holds the focus', async () => {
    const page = await openPage(browser, site.url, { height: 300 });
    const start = await scene(page);
    for (const key of ['ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space', 'Enter', 'KeyW', 'Digit8',
                       'PageUp', 'Escape']) {
      await page.keyboard.press(key);
    }
    assert.deepEqual((await scene(page)).bird, start.bird);
    assert.equal(await page.evaluate(() => scrollY), 0);
    await page.close();
  });

  it('flaps on every click of the button, fast ones too, and the click gives it the focus', async () => {
    const page = await openPage(browser, site.url);
    const start = (await scene(page)).bird.top;
    const button = await page.$('#form button');
    await button.click();
    assert.equal((await scene(page)).bird.top, start - FlapStep);
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BUTTON');
    const box = await button.boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    // Five clicks with no pause, then a double click: two clicks.
    for (let i = 0; i < 5; i += 1) await page.mouse.click(x, y);
    await page.mouse.click(x, y, { count: 2 });
    assert.equal((await scene(page)).bird.top, start - FlapStep * 8);
    await page.close();
  });

  it('clicks the focused button on every Space and Enter key-down, none at release, none modified', async () => {
    const page = await openPage(browser, site.url);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BUTTON');
    const start = (await scene(page)).bird.top;
    await page.keyboard.press('Space');
    await page.keyboard.press('Enter');
    assert.equal((await scene(page)).bird.top, start - 2 * FlapStep);
    // Held Space: the key-down and two auto-repeats, nothing more at release.
    await page.keyboard.down('Space');
    await page.keyboard.down('Space');
    await page.keyboard.down('Space');
    await page.keyboard.up('Space');
    assert.equal((await scene(page)).bird.top, start - 5 * FlapStep);
    for (const modifier of ['Shift', 'Control', 'Alt']) {
      await page.keyboard.down(modifier);
      await page.keyboard.press('Space');
      await page.keyboard.press('Enter');
      await page.keyboard.up(modifier);
    }
    assert.equal((await scene(page)).bird.top, start - 5 * FlapStep);
    // Up still reaches the form past the focused button.
    await page.keyboard.press('ArrowUp');
    assert.equal((await scene(page)).bird.top, start - 6 * FlapStep);
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BUTTON');
    await page.close();
  });

  it('leaves the focus on the button when the player clicks elsewhere', async () => {
    const page = await openPage(browser, site.url);
    await page.click('#form button');
    await page.mouse.click(200, 100);  // the playfield
    await page.mouse.click(150, 480);  // a counter
    await page.mouse.click(560, 650);  // the page beside the area
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BUTTON');
    const start = (await scene(page)).bird.top;
    await page.keyboard.press('Space');
    assert.equal((await scene(page)).bird.top, start - FlapStep);
    await page.close();
  });
});

describe('sizes and scales', () => {
  it('realigns on a resize by the corner: Form1.Width is the area\'s width', async () => {
    const page = await openPage(browser, site.url, { width: 800, height: 800 });
    const box = await (await page.$('#form')).boundingBox();
    await page.mouse.move(box.x + box.width - 3, box.y + box.height - 3);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width - 3 + 122, box.y + box.height - 3 + 120, { steps: 4 });
    await page.mouse.up();
    await page.waitForFunction(() => document.querySelector('#form canvas').width === 500,
                               { polling: 'raf' });
    const area = await page.$eval('#form', (form) => [form.clientWidth, form.clientHeight]);
    assert.deepEqual(area, [500, 600]);
    const bar = await page.$$eval('#form button, #form [role=status]',
                                  (all) => all.map((e) => [e.offsetLeft, e.offsetTop]));
    assert.deepEqual(bar, [[0, 568], [80, 568], [145, 568]]);
    const now = await scene(page);
    assert.deepEqual(now.canvas, { width: 500, height: 600 });
    assertPipesAt(now.pipes, startPipes, 'after the resize');
    // The sky reaches the new right edge.
    const edge = await page.evaluate(() => Array.from(
      document.querySelector('#form canvas').getContext('2d').getImageData(495, 30, 1, 1).data));
    assert.ok(edge[2] > edge[0] + 80, `sky at the right edge: ${edge}`);
    // A hit throws the pair to x 500, then the scroll tick brings it to 490.
    await advance(page, 7000);
    assert.deepEqual(await labels(page), ['0', '1']);
    const pipes = (await scene(page)).pipes;
    assertPipesAt(pipes.slice(0, 2), [138, 242], 'after the hit');
    assertThrownTo(pipes[2], 500 - ScrollStep, 500);
    await page.close();
  });

  for (const scale of [1, 1.25, 1.5, 2, 3]) {
    it(`draws device pixel for device pixel at devicePixelRatio ${scale}`, async () => {
      const page = await openPage(browser, site.url, { scale, width: 420, height: 520 });
      const now = await scene(page);
      assert.ok(Math.abs(now.canvas.width - ClientWidth * scale) <= 1, JSON.stringify(now.canvas));
      assert.ok(Math.abs(now.canvas.height - ClientHeight * scale) <= 1, JSON.stringify(now.canvas));
      assertPipesAt(now.pipes, startPipes, `at ${scale}`);
      assert.ok(now.bird.top >= BirdTop && now.bird.bottom <= BirdTop + BirdHeight,
                JSON.stringify(now.bird));
      // What the screen shows of the playfield is the canvas's pixels, not a rescaled copy.
      const box = await (await page.$('#form canvas')).boundingBox();
      assert.ok(Number.isInteger(Math.round(box.x * scale * 1000) / 1000), `canvas at ${box.x}`);
      const shot = await page.screenshot({
        clip: { x: box.x, y: box.y, width: 378, height: 440 }, encoding: 'base64',
      });
      const differences = await page.evaluate(async (png) => {
        const image = new Image();
        image.src = `data:image/png;base64,${png}`;
        await image.decode();
        const shown = new OffscreenCanvas(image.width, image.height).getContext('2d');
        shown.drawImage(image, 0, 0);
        const screen = shown.getImageData(0, 0, image.width, image.height).data;
        const canvas = document.querySelector('#form canvas');
        const drawn = canvas.getContext('2d').getImageData(0, 0, image.width, image.height).data;
        let most = 0;
        let off = 0;
        for (let i = 0; i < screen.length; i += 4) {
          for (let c = 0; c < 3; c += 1) {
            const d = Math.abs(screen[i + c] - drawn[i + c]);
            most = Math.max(most, d);
            if (d > 2) off += 1;
          }
        }
        return { most, off, size: [image.width, image.height] };
      }, shot);
      assert.ok(differences.off === 0, JSON.stringify(differences));
      await page.close();
    });
  }

  it('follows a change of devicePixelRatio without a reload, with the finer pictures', async () => {
    const page = await openPage(browser, site.url, { scale: 1 });
    const fetched = () => page.evaluate(() => performance.getEntriesByType('resource')
      .map((entry) => new URL(entry.name).pathname).filter((path) => path.includes('/pictures/'))
      .sort());
    // At 1 a player downloads only the pictures at scale 1.
    assert.deepEqual(await fetched(), ['bg', 'bird', 'fg', 'pipeBottom', 'pipeUp']
      .map((name) => `/pictures/${name}.png`));
    await advance(page, 2000);
    // As a zoom to 200 % does: twice the device pixels per CSS pixel, and fewer CSS pixels in
    // the window. (Chromium's emulation tells the page of a new ratio only with a new size.)
    await page.setViewport({ width: 500, height: 600, deviceScaleFactor: 2 });
    // The same scene as a page opened at 2 shows it, once the finer pictures have arrived.
    const fresh = await openPage(browser, site.url, { scale: 2, width: 500, height: 600 });
    await advance(fresh, 2000);
    const expected = await canvasPixels(fresh);
    assert.equal(expected.width, 756);
    const same = (a, b) => a.width === b.width && a.height === b.height &&
      a.data.every((value, i) => value === b.data[i]);
    await page.bringToFront();
    let shown = await canvasPixels(page);
    for (let tries = 0; !same(shown, expected) && tries < 400; tries += 1) {
      await new Promise((done) => setTimeout(done, 50));
      shown = await canvasPixels(page);
    }
    assert.ok(same(shown, expected), `canvas ${shown.width} x ${shown.height}, not the fresh one's`);
    assert.equal((await fetched()).filter((path) => path.endsWith('@2x.png')).length, 5);
    assert.deepEqual(page.problems, []);
    await fresh.close();
    await page.close();
  });
});

describe('accessible and conventional', () => {
  it('names the button and the counters in the accessibility tree', async () => {
    const page = await openPage(browser, site.url);
    await advance(page, 7000);  // a hit: the counters differ
    const tree = await page.accessibility.snapshot({ interestingOnly: false });
    const found = [];
    const walk = (node) => {
      if (node.role === 'button' || node.role === 'status') found.push([node.role, node.name]);
      for (const child of node.children ?? []) walk(child);
    };
    walk(tree);
    assert.deepEqual(found, [['button', 'Flap (Up arrow)'], ['status', 'Score'], ['status', 'Hits']]);
    const tips = await page.$$eval('#form [title]', (all) => all.map((e) => e.title));
    assert.deepEqual(tips, ['Flap (Up arrow)', 'Score', 'Hits']);
    assert.deepEqual(await labels(page), ['0', '1']);
    const noscript = await page.$eval('noscript', (n) => n.textContent);
    assert.match(noscript, /JavaScript/);
    await page.close();
  });

  it('plays from one file opened from disk, fetching nothing', async () => {
    const page = await browser.newPage();
    const fetched = [];
    page.on('request', (request) => {
      // data: and blob: are the page's own (its pictures, its clock's worker).
      if (!/^(data|blob):/.test(request.url())) fetched.push(request.url());
    });
    const problems = [];
    page.on('console', (m) => m.type() === 'error' && problems.push(m.text()));
    await page.setViewport({ width: 600, height: 700, deviceScaleFactor: 1 });
    const url = pathToFileURL(singlePage).href;
    await page.goto(url);
    await page.waitForFunction(() => globalThis.Module && Module.calledRun, { polling: 'raf' });
    assert.deepEqual(fetched, [url]);
    assert.deepEqual(problems, []);
    const now = await scene(page);
    assertPipesAt(now.pipes, startPipes, 'from disk');
    const start = now.bird.top;
    await page.keyboard.press('ArrowUp');
    assert.equal((await scene(page)).bird.top, start - FlapStep);
    await page.close();
  });
});

describe('the Tab ring', () => {
  it('goes round the buttons in their TabOrder, not the page\'s, both ways and round the ends', async () => {
    const page = await openPage(browser, `${site.url}probe/`);
    const seen = [];
    const press = async (times) => {
      for (let i = 0; i < times; i += 1) {
        await page.keyboard.press('Tab');
        seen.push(await page.evaluate(() => document.activeElement.textContent));
      }
    };
    await press(4);
    await page.keyboard.down('Shift');
    await press(4);
    await page.keyboard.up('Shift');
    assert.deepEqual(seen, ['Second', 'Third', 'Throw', 'Second', 'Throw', 'Third', 'Second', 'Throw']);
    // Of all those key-downs only Shift's reached the form: each Tab moved the focus alone.
    assert.deepEqual(await labels(page), ['0', '0', '1']);
    await page.close();
  });
});
