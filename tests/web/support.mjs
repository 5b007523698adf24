// What the browser build's tests share beyond tools/: the native driver whose output the wasm
// builds must match, the wasm core's driver under Node, temporary folders, one browser and one
// server for a test file, and the store's tests' tabs, matches and keys.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import {
  appState,
  landscape,
  launch,
  phonePage,
  root,
  serveSite,
  settled,
  setUpSingles,
  tapThrough,
  typeNames,
  waitForApp,
  waitForElement,
  waitForScene,
  webBuild,
} from '../../tools/index.mjs';

export const nodeDriver = join(webBuild, 'wasm', 'kestrelmark-node.js');
export const nativeDriver = process.env.KESTRELMARK_NATIVE || join(root, 'build', 'kestrelmark');

// What the native headless driver prints for a script; the wasm builds must print the same.
export function nativeOutput(args, { input = '', status = 0, cwd } = {}) {
  if (!existsSync(nativeDriver))
    throw new Error(
      `no native driver at ${nativeDriver}: build the app first (scripts/setup.sh) or set KESTRELMARK_NATIVE`
    );
  const run = spawnSync(nativeDriver, ['--headless', ...args], { encoding: 'utf8', input, cwd, maxBuffer: 64 << 20 });
  if (run.status !== status) throw new Error(`the native driver failed (${run.status}): ${run.stderr}`);
  return run.stdout;
}

export function nodeRun(args, { input = '', cwd } = {}) {
  return spawnSync(process.execPath, [nodeDriver, ...args], { encoding: 'utf8', input, cwd, maxBuffer: 64 << 20 });
}

// A new folder under the system's temporary one, removed when the test process ends.
const temporaryFolders = [];
process.on('exit', () => {
  for (const f of temporaryFolders) rmSync(f, { recursive: true, force: true });
});
export function temporaryFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'kestrelmark-web-test-'));
  temporaryFolders.push(folder);
  return folder;
}

// One browser and one server for a test file's tests: started before them, closed after.
// Read `held.browser` and `held.server` inside the tests.
export function browserAndServer() {
  const held = { browser: null, server: null };
  before(async () => {
    held.browser = await launch();
    held.server = await serveSite();
  });
  after(async () => {
    await held.browser?.close();
    await held.server?.close();
  });
  return held;
}

// A tab of the context at `path` of the tests' server (default the splash, which sets the
// match's rules up), settled: started, failed, or waiting for another tab.
export async function openTab(held, context, { viewport = landscape, path = '', prepare } = {}) {
  const page = await phonePage(context, viewport);
  // Fullscreen has a test of its own; here it would only resize the page under the taps.
  await page.evaluateOnNewDocument(() => {
    Element.prototype.requestFullscreen = undefined;
  });
  if (prepare) await prepare(page);
  await page.goto(held.server.url + path);
  await settled(page);
  return page;
}

// A browser context and a server of its own over `folder` (with serveSite's `options`), both
// closed after the test `t`.
export async function contextAndServer(t, held, folder, options) {
  const server = await serveSite(folder, options);
  const context = await held.browser.createBrowserContext();
  t.after(async () => {
    await context.close();
    await server.close();
  });
  return { context, server };
}

export async function withContext(held, body) {
  const context = await held.browser.createBrowserContext();
  try {
    await body(context);
  } finally {
    await context.close();
  }
}

// Every key of the page's localStorage and its text.
export const stored = (page) =>
  page.evaluate(() => {
    const out = {};
    for (let i = 0; i < localStorage.length; ++i) out[localStorage.key(i)] = localStorage.getItem(localStorage.key(i));
    return out;
  });

// The matches archived in the store, whichever layout holds them.
export function archivedMatches(storage) {
  const entries = Object.keys(storage).filter((k) => /^kestrelmark\.entry\.archive\.\d+$/.test(k));
  if (entries.length || storage['kestrelmark.layout']) return entries.map((k) => storage[k]);
  const shelf = storage['kestrelmark.lasting.archive'];
  return shelf ? Object.values(JSON.parse(shelf).entries) : [];
}

export async function waitForArchive(page, count, ms = 5000) {
  const until = Date.now() + ms;
  let matches = [];
  while (Date.now() < until) {
    matches = archivedMatches(await stored(page));
    if (matches.length >= count) break;
    await new Promise((done) => setTimeout(done, 100));
  }
  return matches;
}

// A one-set singles match set up from the names page, and its first point, to side 1 (the
// Left key).
export async function startAMatch(page, first, second) {
  await page.bringToFront();
  await waitForScene(page, 'MainMenu', 12000);
  await typeNames(page, first, second);
  await tapThrough(page, setUpSingles);
  await waitForScene(page, 'GamePlay', 5000);
  await page.keyboard.press('ArrowLeft');
  await waitForApp(page, (s) => s.elements.team1ScoreText?.text === '1', 3000, 'the first point');
}

// The same match played to its end; the board's reminders (change ends) take a key of their own.
export async function playAMatch(page, first, second) {
  await startAMatch(page, first, second);
  for (let key = 0; key < 20 && !(await appState(page)).elements.resultOKBtn; ++key) {
    await page.keyboard.press('ArrowLeft');
    await new Promise((done) => setTimeout(done, 450));
  }
  await waitForElement(page, 'resultOKBtn', 3000);
}
