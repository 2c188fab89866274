// What Chromium does to a hidden page's 1000 ms clocks: a setTimeout chain, a setInterval and a
// worker's setInterval, recorded for MINUTES (7 unless told) while another tab is in front, each
// as the times it fired at; and beside them the game's page (build/web, served on 127.0.0.1),
// whose wake-ups and ticks are recorded the same way (the number of ticks run by each wake-up). Prints the gaps between firings, minute by minute. Headless unless
// --headful (then on DISPLAY, as a desktop browser: tests/support/with_x.sh --wm gives one).
//   node bench/web/hidden_timers.mjs [--headful] [minutes]
import { resolve } from 'node:path';
import { launchBrowser } from '../../tests/web/browser.mjs';
import { serve } from '../../scripts/web/serve.mjs';

const headful = process.argv.includes('--headful');
const minutes = Number(process.argv.slice(2).find((a) => !a.startsWith('--')) ?? 7);
const page = `<!doctype html><title>clocks</title><script>
  window.fired = { chain: [], interval: [], worker: [] };
  const chain = () => { fired.chain.push(performance.now()); setTimeout(chain, 1000); };
  setTimeout(chain, 1000);
  setInterval(() => fired.interval.push(performance.now()), 1000);
  const code = 'setInterval(() => postMessage(0), 1000)';
  const worker = new Worker(URL.createObjectURL(new Blob([code])));
  worker.onmessage = () => fired.worker.push(performance.now());
</script>`;

const site = await serve(resolve(new URL('../..', import.meta.url).pathname, 'build/web'));
const browser = await launchBrowser([], { headless: !headful, asBrowsed: true });
try {
  const game = await browser.newPage();
  await game.goto(site.url);
  await game.waitForFunction(() => globalThis.Module && Module.calledRun);
  // Each wake-up's time; a tick is a wake-up's due clock, counted by how far the bird went.
  await game.evaluate(() => {
    window.fired = { game: [] };
    // The program's own entry, not Module's first wrapper (which replaces itself on first use).
    const wake = Module.asm.skyhop_wake;
    Module._skyhop_wake = (...args) => {
      window.fired.game.push(performance.now());
      return wake(...args);
    };
  });
  const clocks = await browser.newPage();
  await clocks.goto('data:text/html,' + encodeURIComponent(page));
  const front = await browser.newPage();
  await front.bringToFront();
  const hiddenAt = await clocks.evaluate(() => [document.visibilityState, performance.now()]);
  console.log(`${headful ? 'headful' : 'headless'} ${await browser.version()}: clocks page ` +
              `${hiddenAt[0]} from ${(hiddenAt[1] / 1000).toFixed(1)} s`);
  await new Promise((done) => setTimeout(done, minutes * 60_000));
  const fired = { ...(await clocks.evaluate(() => window.fired)),
                  ...(await game.evaluate(() => window.fired)) };
  for (const [name, times] of Object.entries(fired)) {
    console.log(`${name}: ${times.length} firings`);
    for (let minute = 0; minute < minutes; minute += 1) {
      const inMinute = times.filter((t) => t >= hiddenAt[1] + minute * 60_000 &&
                                          t < hiddenAt[1] + (minute + 1) * 60_000);
      const gaps = inMinute.slice(1).map((t, i) => t - inMinute[i]);
      const most = gaps.length ? Math.max(...gaps) : NaN;
      console.log(`  minute ${minute + 1}: ${inMinute.length} firings, largest gap ${most.toFixed(0)} ms`);
    }
  }
} finally {
  await browser.close();
  await site.close();
}
