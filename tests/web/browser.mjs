// Starts Debian's Chromium headless, as every browser test and measurement here runs it: a fresh
// profile of its own, none of the background traffic that a closed network refuses, and
// --no-sandbox only for root, whom Chromium refuses to sandbox.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';

// CHROMIUM names another browser; otherwise the first chromium on PATH.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (Debian: apt-get install chromium), nor CHROMIUM set');
}

// headless: false shows the browser on DISPLAY (a measurement of what a desktop browser does).
// Puppeteer turns off what Chromium does to hidden and background pages' timers and renderers;
// asBrowsed: true leaves it on, as a player's browser has it.
const backgroundFlags = ['--disable-background-timer-throttling',
                         '--disable-backgrounding-occluded-windows', '--disable-renderer-backgrounding'];
export async function launchBrowser(extraArgs = [], { headless = true, asBrowsed = false } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'skyhop-chromium-'));
  const args = [
    '--disable-gpu', '--no-first-run', '--no-default-browser-check',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-quic', '--disable-extensions', '--force-color-profile=srgb',
    `--user-data-dir=${profile}`, ...extraArgs,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless, args, userDataDir: profile,
    ignoreDefaultArgs: asBrowsed ? backgroundFlags : [],
    // A page that stops answering fails its test within a minute, not three.
    protocolTimeout: 60_000,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}
