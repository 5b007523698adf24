// What the browser build's tests share: where the build is, a tiny static server of their own on
// a free loopback port, Debian's chromium started through puppeteer-core, and the native driver
// whose output the wasm builds must match.
import {spawnSync} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {dirname, extname, join, relative, resolve, sep} from 'node:path';
import {fileURLToPath} from 'node:url';
import {after, before} from 'node:test';
import puppeteer from 'puppeteer-core';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const webBuild = process.env.WEB_BUILD_DIR || join(root, 'build-web');
export const site = join(webBuild, 'site');
// The tests' own module beside the site (the headless program behind the page's script hook).
export const testModules = join(webBuild, 'test');
export const nodeDriver = join(webBuild, 'wasm', 'kestrelmark-node.js');
export const nativeDriver = process.env.KESTRELMARK_NATIVE || join(root, 'build', 'kestrelmark');

// The phone the tests hold: upright, and turned.
export const portrait = {width: 412, height: 915, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true};
export const landscape = {width: 915, height: 412, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true, isLandscape: true};

// Every file of the built site, as paths relative to it with forward slashes.
export function siteFiles() {
  const walk = (folder) => readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? walk(path) : [relative(site, path).split(sep).join('/')];
  });
  return walk(site).sort();
}

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json', '.png': 'image/png',
  '.woff2': 'font/woff2',
};

// Serves `folder` on 127.0.0.1 at a free port, and the tests' own modules under /test/. `missing` holds paths (such as '/loader.js') that
// answer 404 as if the file were not there; `requests` lists every path asked for.
export async function serve(folder = site) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    served.requests.push(path);
    const base = path.startsWith('/test/') ? testModules : folder;
    const file = resolve(base, '.' + (path.endsWith('/') ? path + 'index.html' : path.replace(/^\/test\//, '/')));
    if (served.missing.has(path) || !file.startsWith(base + sep) || !existsSync(file) || statSync(file).isDirectory()) {
      response.writeHead(404, {'content-type': 'text/plain'}).end('not found');
      return;
    }
    response.writeHead(200, {'content-type': types[extname(file)] || 'application/octet-stream', 'cache-control': 'no-cache'});
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const served = {
    url: `http://127.0.0.1:${server.address().port}/`,
    missing: new Set(),
    requests: [],
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  };
  return served;
}

function findChromium() {
  for (const candidate of [process.env.CHROMIUM, process.env.PUPPETEER_EXECUTABLE_PATH])
    if (candidate) return candidate;
  for (const folder of (process.env.PATH || '').split(':'))
    for (const name of ['chromium', 'chromium-browser'])
      if (folder && existsSync(join(folder, name))) return join(folder, name);
  throw new Error('no chromium: install Debian\'s chromium (scripts/web.sh does) or set CHROMIUM to its path');
}

// Debian's chromium, headless, with a profile of its own that is removed when it closes.
export async function launch(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'kestrelmark-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  // Chromium's sandbox refuses to start as root, which containers and CI often are.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  // A protocol call that takes half a minute has failed: say so then, not after three.
  const browser = await puppeteer.launch({executablePath: findChromium(), headless: true, args, defaultViewport: null,
                                         protocolTimeout: 30000, ...options});
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// A new page at the phone's size, with its console errors kept for the test to show.
export async function phonePage(context, viewport = portrait) {
  const page = await context.newPage();
  await page.setViewport(viewport);
  page.messages = [];
  page.on('console', (m) => page.messages.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => page.messages.push(`pageerror: ${e.message}`));
  return page;
}

// Waits, at most `ms`, until the page's loader has started the app or failed.
export async function settled(page, ms = 10000) {
  await page.waitForFunction(() => window.KestrelmarkPage && window.KestrelmarkPage.state !== 'loading', {timeout: ms});
  return page.evaluate(() => ({state: KestrelmarkPage.state, failure: KestrelmarkPage.failure}));
}

// What the native headless driver prints for a script; the wasm builds must print the same.
export function nativeOutput(args, {input = '', status = 0, cwd} = {}) {
  if (!existsSync(nativeDriver))
    throw new Error(`no native driver at ${nativeDriver}: build the app first (scripts/setup.sh) or set KESTRELMARK_NATIVE`);
  const run = spawnSync(nativeDriver, ['--headless', ...args], {encoding: 'utf8', input, cwd, maxBuffer: 64 << 20});
  if (run.status !== status) throw new Error(`the native driver failed (${run.status}): ${run.stderr}`);
  return run.stdout;
}

export function nodeRun(args, {input = '', cwd} = {}) {
  return spawnSync(process.execPath, [nodeDriver, ...args],
                   {encoding: 'utf8', input, cwd, maxBuffer: 64 << 20});
}

// A new folder under the system's temporary one, removed when the test process ends.
const temporaryFolders = [];
process.on('exit', () => { for (const f of temporaryFolders) rmSync(f, {recursive: true, force: true}); });
export function temporaryFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'kestrelmark-web-test-'));
  temporaryFolders.push(folder);
  return folder;
}

// --- The app in the page, as the tests drive it.

// The app's own view of itself (KestrelmarkPage.appState): scene, frames, draws, focus notices,
// memory, the view, and every named element that is drawn with its rects and text.
export function appState(page) {
  return page.evaluate(() => KestrelmarkPage.appState());
}

// Waits, at most `ms`, until `check(state)` holds for the app's state; returns that state.
export async function waitForApp(page, check, ms = 10000, what = 'the app') {
  const until = Date.now() + ms;
  let state;
  for (;;) {
    state = await appState(page);
    if (check(state)) return state;
    if (Date.now() > until) throw new Error(`${what}: not reached in ${ms} ms (scene ${state.scene}, frame ${state.frame})`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

export const waitForScene = (page, scene, ms = 10000) => waitForApp(page, (s) => s.scene === scene, ms, `scene ${scene}`);
export const waitForElement = (page, name, ms = 5000) =>
  waitForApp(page, (s) => !!s.elements[name], ms, `element ${name}`);

// The centre of a drawn element in CSS pixels.
export async function centreOf(page, name) {
  const state = await waitForElement(page, name);
  const [x, y, w, h] = state.elements[name].css;
  return {x: x + w / 2, y: y + h / 2};
}

// A touch tap at the centre of the element, as a finger gives it. A tap that the browser does
// not take within 20 s says which it was and what the app was doing.
export async function tapElement(page, name) {
  const at = await centreOf(page, name);
  let timer;
  const stuck = new Promise((_, fail) => {
    timer = setTimeout(async () => {
      const state = await appState(page).catch((e) => ({error: e.message}));
      fail(new Error(`the tap on ${name} was not taken in 20 s (scene ${state.scene}, frame ${state.frame}, ` +
                     `advert ${state.advertShown}, ${state.error || ''}); the page said:\n${page.messages.join('\n')}`));
    }, 20000);
  });
  try {
    await Promise.race([page.touchscreen.tap(at.x, at.y), stuck]);
  } finally {
    clearTimeout(timer);
  }
}

// The house advert may come up over the menu a few seconds in: closed by the back key, as a
// phone's user closes it (its close button has a test of its own).
export async function closeAdvert(page) {
  const state = await appState(page);
  if (!state.advertShown) return false;
  await page.keyboard.press('Escape');
  await waitForApp(page, (s) => !s.advertShown, 3000, 'the advert closed');
  return true;
}

// The menu's pages from the names to the scoreboard, as the whole-app script taps them.
export const setUpSingles = ['OnReadyClick', 'singleMatchClick', 'set1', 'matchOkBtn', 'Team1TossClick', 'tossOkBtn',
                      'choice1ServeClick', 'choice1OkBtn', 'choice2ReceiverClick', 'choice2OkBtn'];

// The menu asks for its advert five seconds in, and the house advert comes a moment later: a
// tap in the instant it comes up lands on it (and opens the store in a new tab). A long walk
// through the menu waits for the advert and closes it first.
export async function advertOutOfTheWay(page) {
  await waitForApp(page, (s) => s.advertShown, 10000, 'the menu\'s advert');
  await closeAdvert(page);
}

export async function tapThrough(page, names) {
  for (const name of names) {
    await closeAdvert(page);
    await tapElement(page, name);
    // Each button moves the app on after a short step.
    await new Promise((done) => setTimeout(done, 450));
  }
}

export async function typeNames(page, first, second) {
  await advertOutOfTheWay(page);
  await tapElement(page, 'editText1');
  await page.keyboard.type(first);
  await tapElement(page, 'editText2');
  await page.keyboard.type(second);
  await page.keyboard.press('Enter');
}

// One animation frame of the page, and the next: whatever the app asked for is drawn by then.
export function nextFrames(page, count = 1) {
  return page.evaluate((n) => new Promise((done) => {
    const one = () => (--n < 0 ? done() : requestAnimationFrame(one));
    one();
  }), count);
}

// One browser and one server for a test file's tests: started before them, closed after.
// Read `held.browser` and `held.server` inside the tests.
export function browserAndServer() {
  const held = {browser: null, server: null};
  before(async () => {
    held.browser = await launch();
    held.server = await serve();
  });
  after(async () => {
    await held.browser?.close();
    await held.server?.close();
  });
  return held;
}
