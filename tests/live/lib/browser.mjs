// Debian's Chromium, headless, with a fresh profile that is removed when it closes.
import puppeteer from 'puppeteer-core';
import { temporaryFolder } from './processes.mjs';

export async function launchBrowser() {
  const profile = temporaryFolder('chromium');
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile.dir}`];
  // Chromium's sandbox cannot start as root; as any other user it stays on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args,
    timeout: 30000,
  });
  return {
    browser,
    async close() {
      await browser.close();
      profile.remove();
    },
  };
}
