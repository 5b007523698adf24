// Installable and offline: the service worker stores every file of the build and nothing else,
// taking from the browser's cache what the page loaded (the first visit asks for each file once),
// the page reloads and runs with the network cut, a new build waits until it is taken and then
// replaces the old cache (update.test.mjs has the rest of the update's flow), a failed
// install is said on the page, and Chromium finds nothing that keeps the app from installing.
import assert from 'node:assert/strict';
import { appendFileSync, cpSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import {
  hashedName,
  launch,
  phonePage,
  publishSite,
  served,
  serveSite,
  settled,
  site,
  siteFiles,
  siteMap,
  versionsOf,
} from '../../tools/index.mjs';
import { temporaryFolder } from './support.mjs';

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// A fresh browser context on a server of its own, over `folder` (default the built site).
// Chromium installs nothing from an incognito context, so an installability check uses the
// browser's own context; its server's new port is an origin that no other test has seen.
async function visit(t, folder, { installable = false } = {}) {
  const server = await serveSite(folder);
  const context = installable ? browser.defaultBrowserContext() : await browser.createBrowserContext();
  const page = await phonePage(context);
  t.after(async () => {
    if (installable) await page.close();
    else await context.close();
    await server.close();
  });
  return { server, page };
}

// Loads the page and waits until the service worker controls it.
async function loadControlled(page, url) {
  await page.goto(url);
  assert.equal((await settled(page)).state, 'ready', page.messages.join('\n'));
  await page.waitForFunction(() => navigator.serviceWorker.controller && KestrelmarkPage.offline === 'ready', {
    timeout: 15000,
  });
}

// A new build stored, taken as the menu's "A new version is ready" takes it: the page reloads in it.
async function takeNewBuild(page) {
  await page.waitForFunction(() => KestrelmarkPage.update === 'ready', { timeout: 15000 });
  await Promise.all([page.waitForNavigation(), page.evaluate(() => KestrelmarkPage.takeUpdate())]);
  assert.equal((await settled(page)).state, 'ready', page.messages.join('\n'));
}

function cachedFiles(page) {
  return page.evaluate(async () => {
    const names = await caches.keys();
    const files = {};
    for (const name of names)
      files[name] = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname.slice(1)).sort();
    return files;
  });
}

const versionOf = (folder) => versionsOf(folder).version;

// The live feed's script: loaded and stored only once a join link has set the page up as a
// table's scorer (tests/live/phone.test.mjs sets one up).
const liveFile = () => served('live.js');

test("the site's files but the page, the manifest and the worker carry their content's hash, named in its file map", () => {
  const map = siteMap();
  const files = siteFiles();
  for (const f of files) {
    const plain = ['index.html', 'manifest.webmanifest', 'sw.js', '_headers'].includes(f);
    assert.equal(hashedName.test(f), !plain, f);
  }
  // The map names every hashed file but itself, and the page names the map and its loader.
  assert.deepEqual(
    [...Object.values(map.files), map.name].sort(),
    files.filter((f) => hashedName.test(f))
  );
  assert.match(map.files['kestrelmark-app.wasm'], /^kestrelmark-app\.[0-9a-f]{12}\.wasm$/);
  const page = readFileSync(join(site, 'index.html'), 'utf8');
  for (const f of [map.name, map.files['loader.js'], map.files['kestrelmark-app.wasm']])
    assert.ok(page.includes(`"${f}"`), f);
  const worker = readFileSync(join(site, 'sw.js'), 'utf8');
  assert.ok(worker.includes(`'${map.name}'`), 'the worker does not name the map');
  // Every file a page or the manifest names is there.
  for (const text of [page, readFileSync(join(site, 'manifest.webmanifest'), 'utf8')])
    for (const name of text.match(/[\w./-]+\.[0-9a-f]{12}\.[a-z0-9]+/g)) assert.ok(files.includes(name), name);
});

test("the service worker stores exactly the build's files, under the build's version, and the first visit asks for each once", async (t) => {
  const { server, page } = await visit(t);
  await loadControlled(page, server.url);
  // All but the worker, the live feed's script and the host's headers.
  const expected = siteFiles().filter((f) => f !== 'sw.js' && f !== liveFile() && f !== '_headers');
  assert.ok(expected.includes(served('kestrelmark-app.wasm')) && expected.includes('index.html'), expected.join(' '));
  assert.ok(siteFiles().includes(liveFile()), 'the build has no live.js');
  assert.deepEqual(await cachedFiles(page), { [`kestrelmark-${versionOf(site)}`]: expected });
  // A page without live scores never asks for the feed's script.
  assert.ok(!server.requests.includes(`/${liveFile()}`), server.requests.join(' '));
  // The page's own requests and its worker's: each file once (the page itself at its address).
  const asked = server.requests.map((p) => (p === '/' ? 'index.html' : p.slice(1)));
  const twice = asked.filter((p, i) => asked.indexOf(p) !== i);
  assert.deepEqual(twice, [], `asked for more than once: ${server.requests.join(' ')}`);
  assert.deepEqual(asked.filter((p) => p !== 'sw.js').sort(), expected);
});

test("a page with live scores set up stores the feed's script, and a new build keeps it", async (t) => {
  const folder = temporaryFolder();
  cpSync(site, folder, { recursive: true });
  const { server, page } = await visit(t, folder);
  // A join link to a broker that is not there: the feed's script loads all the same.
  await page.goto(`${server.url}#live=${encodeURIComponent('ws://t1@127.0.0.1:9/club/t1')}&password=x`);
  assert.equal((await settled(page)).state, 'ready', page.messages.join('\n'));
  const version = versionOf(folder);
  const live = liveFile();
  const stored = async (v) => (await cachedFiles(page))[`kestrelmark-${v}`]?.includes(live);
  await page.waitForFunction(
    async (v, live) => !!(await (await caches.open(`kestrelmark-${v}`)).match(live)),
    { timeout: 15000 },
    version,
    live
  );
  assert.ok(await stored(version));
  writeFileSync(
    join(folder, 'sw.js'),
    readFileSync(join(folder, 'sw.js'), 'utf8').replace(version, 'feedfacefeedfac2')
  );
  await page.reload();
  await takeNewBuild(page);
  await page.waitForFunction(async () => (await caches.keys()).join() === 'kestrelmark-feedfacefeedfac2', {
    timeout: 15000,
  });
  assert.ok(await stored('feedfacefeedfac2'), 'the new build left the feed behind');
});

test('the page reloads and runs with the network cut', async (t) => {
  const { server, page } = await visit(t);
  await loadControlled(page, server.url);
  await page.setOfflineMode(true);
  const asked = server.requests.length;
  await page.reload();
  assert.deepEqual(await settled(page), { state: 'ready', failure: null }, page.messages.join('\n'));
  assert.equal(server.requests.length, asked, `asked the server for ${server.requests.slice(asked)}`);
  const run = await page.evaluate(() => KestrelmarkPage.runScript('frames 1\n', ['--date', '2026-12-22']));
  assert.equal(run.code, 0);
  assert.match(run.output, /"event":"scene","name":"Splash"/);
  assert.equal(await page.evaluate(() => KestrelmarkPage.fontsLoaded), true);
});

test('a new build replaces the old cache, and its files are the ones served', async (t) => {
  const folder = temporaryFolder();
  cpSync(site, folder, { recursive: true });
  const { server, page } = await visit(t, folder);
  await loadControlled(page, server.url);

  // The new build's loader has a new name; the page names it, the worker a new version.
  const { version: newVersion } = publishSite(folder, {
    change: (staged) => appendFileSync(join(staged, 'loader.js'), '\nwindow.kestrelmarkNewBuild = true;\n'),
  });
  await page.reload();
  assert.equal(await page.evaluate(() => window.kestrelmarkNewBuild), undefined, 'the new build took over at once');
  await takeNewBuild(page);
  await page.waitForFunction(
    async (v) => (await caches.keys()).join() === `kestrelmark-${v}`,
    { timeout: 15000 },
    newVersion
  );
  assert.equal(await page.evaluate(() => window.kestrelmarkNewBuild), true);
});

test('a service worker that cannot store the files says so, and the app still starts', async (t) => {
  const { server, page } = await visit(t);
  server.missing.add(`/${served('fonts/DejaVuSans-latin-ext.woff2')}`);
  await page.goto(server.url);
  assert.equal((await settled(page)).state, 'ready', page.messages.join('\n'));
  await page.waitForFunction(() => KestrelmarkPage.offline === 'failed', { timeout: 15000 });
  const notice = await page.evaluate(() => {
    const box = document.getElementById('offline-notice');
    return { hidden: box.hidden, text: box.textContent };
  });
  assert.equal(notice.hidden, false);
  assert.match(
    notice.text,
    /could not be stored for use without a network \(fonts\/DejaVuSans-latin-ext\.[0-9a-f]{12}\.woff2 answered 404/
  );
  assert.deepEqual(await cachedFiles(page), {});
});

test('Chromium reports no installability errors', async (t) => {
  const { server, page } = await visit(t, undefined, { installable: true });
  await loadControlled(page, server.url);
  const cdp = await page.createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  const parsed = JSON.parse(manifest.data);
  assert.equal(parsed.name, 'Kestrelmark');
  assert.equal(parsed.display, 'standalone');
  assert.equal(parsed.orientation, 'any');
});
