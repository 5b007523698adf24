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

// Browsers still open (their process, or null until it has started, by profile): killed and
// their profiles removed when the process ends however it ends. Puppeteer's own killing at exit
// skips every second browser when several are open (each kill takes its listener out of the list
// that is being walked), which left a Chromium running without its test.
const open = new Map();
process.on('exit', () => {
  for (const [profile, child] of open) {
    try {
      // Puppeteer starts chromium as the leader of a process group of its own.
      if (child?.pid && child.exitCode === null && child.signalCode === null) process.kill(-child.pid, 'SIGKILL');
    } catch {
      // gone meanwhile
    }
    rmSync(profile, { recursive: true, force: true });
  }
});

// Starts chromium with a fresh profile of its own, which `browser.close()` removes. `options`
// add to or replace puppeteer's launch options.
export async function launch(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'kestrelmark-chromium-'));
  open.set(profile, null);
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
    open.delete(profile);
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
  open.set(profile, browser.process());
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
