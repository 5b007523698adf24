// Debian's chromium, headless, driven by puppeteer-core: the one launcher of the tests, the
// benchmark and the scripts.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

// The chromium to run: CHROMIUM or PUPPETEER_EXECUTABLE_PATH when set, else the first on PATH.
export function findChromium() {
  for (const candidate of [process.env.CHROMIUM, process.env.PUPPETEER_EXECUTABLE_PATH])
    if (candidate) return candidate;
  for (const folder of (process.env.PATH || '').split(':'))
    for (const name of ['chromium', 'chromium-browser'])
      if (folder && existsSync(join(folder, name))) return join(folder, name);
  throw new Error("no chromium: install Debian's chromium (scripts/web.sh does) or set CHROMIUM to its path");
}

// Profiles of browsers still open, removed when the process ends however it ends.
const profiles = new Set();
process.on('exit', () => {
  for (const profile of profiles) rmSync(profile, { recursive: true, force: true });
});

// Starts chromium with a fresh profile of its own, which `browser.close()` removes. `options`
// add to or replace puppeteer's launch options.
export async function launch(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'kestrelmark-chromium-'));
  profiles.add(profile);
  const args = [
    '--headless',
    '--disable-gpu',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-quic',
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to start as root, which containers and CI often are; as any other
  // user it stays on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const removeProfile = () => {
    rmSync(profile, { recursive: true, force: true });
    profiles.delete(profile);
  };
  let browser;
  try {
    // A start or a protocol call that takes half a minute has failed: say so then, not after three.
    browser = await puppeteer.launch({
      executablePath: findChromium(),
      headless: true,
      args,
      defaultViewport: null,
      timeout: 30000,
      protocolTimeout: 30000,
      ...options,
    });
  } catch (e) {
    removeProfile();
    throw e;
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      removeProfile();
    }
  };
  return browser;
}
