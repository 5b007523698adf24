// Kestrelmark's service worker: keeps every file of one build in a cache of its own and serves
// the page from it, so the app starts and runs with no network. scripts/web.sh writes the build's
// version (a hash of its files), the app's version (the top CMakeLists.txt's) and the name of the
// site's file map (files.HASH.js: the files' content-hashed names, which to store) into the lines
// below; a new build is a new cache. The live feed's files (the mqtt client) are stored only once
// a page has live scores set up (it says so, "store-live"), and a new build stores them again
// where the old cache had them.
// Updates: the first build a browser meets takes over at once. A later one is stored in the
// background and then waits: it takes over when a page asks it to ("take-over", from the menu's
// "A new version is ready"), or once no page of the old build is open, so that a match in
// progress is never reloaded under the umpire. An old build's cache stays while a page of that
// build is open (each page says which build it runs, "which-build"): such a page, now served by
// the new worker, still finds every file it loads later.
'use strict';
const VERSION = '@VERSION@';
const APP_VERSION = '@APP_VERSION@';
const SITE_FILES = '@SITE_FILES@';
const CACHE = 'kestrelmark-' + VERSION;
const HASHED = /\.[0-9a-f]{12}(\.[^./]+)?$/;

// The site's file map: {stored, live, hashed}, read once for the worker's life. It is read as
// data, not imported: an import would ask the server for it again on the first visit, where the
// page has just loaded it. From this build's cache once stored, else the browser's cache.
let site = null;
function siteMap() {
  if (!site)
    site = (async () => {
      const response =
        (await (await caches.open(CACHE)).match(SITE_FILES)) ||
        (await fetch(new Request(SITE_FILES, { cache: 'force-cache' })));
      if (!response.ok) throw new Error(SITE_FILES + ' answered ' + response.status + ' ' + response.statusText);
      const text = await response.text();
      const map = JSON.parse(text.slice(text.indexOf('{'), text.lastIndexOf('}') + 1));
      const stored = [SITE_FILES].concat(map.stored);
      return { stored, live: map.live, hashed: new Set(stored.concat(map.live).filter((f) => HASHED.test(f))) };
    })().catch((error) => {
      site = null;
      throw error;
    });
  return site;
}

// Whether the page or the manifest (the files that keep their names) is this build's: it names
// only this build's hashed files, and the page names this build's file map.
function ofThisBuild(map, file, text) {
  const named = text.match(/[\w./-]+\.[0-9a-f]{12}\.[A-Za-z0-9]+/g) || [];
  return (
    named.every((name) => map.hashed.has(name)) && (file !== 'index.html' || text.includes('"' + SITE_FILES + '"'))
  );
}

// A file of this build. A hashed name always holds the same bytes, so the copy the page has just
// loaded, in the browser's HTTP cache, is taken as it is: the first visit fetches each file once.
// The page (asked for at the worker's scope, the address it was opened at) and the manifest are
// taken from there too when they are this build's, and otherwise from the server, past the cache.
async function fetched(map, file) {
  if (map.hashed.has(file)) return fetch(new Request(file, { cache: 'force-cache' }));
  const address = file === 'index.html' ? self.registration.scope : file;
  for (const mode of ['force-cache', 'reload']) {
    const response = await fetch(new Request(address, { cache: mode }));
    if (!response.ok || ofThisBuild(map, file, await response.clone().text())) return response;
  }
  throw new Error(file + ' on the server is of another build');
}

async function store(cache, files) {
  const map = await siteMap();
  await Promise.all(
    files.map(async (file) => {
      const response = await fetched(map, file);
      if (!response.ok) throw new Error(file + ' answered ' + response.status + ' ' + response.statusText);
      await cache.put(file, response);
    })
  );
}

// Whether an older build's cache holds the live feed's files: this page was set up as a scorer.
async function liveStoredBefore() {
  for (const name of await caches.keys()) {
    if (!name.startsWith('kestrelmark-') || name === CACHE) continue;
    const old = await caches.open(name);
    for (const request of await old.keys()) if (/\/live(\.[0-9a-f]{12})?\.js$/.test(request.url)) return true;
  }
  return false;
}

// Tells the open pages why the files could not be stored, so that they can say so.
async function reportInstallFailure(reason) {
  const pages = await self.clients.matchAll({ includeUncontrolled: true, type: 'window' });
  for (const page of pages)
    page.postMessage({ kind: 'install-failed', version: VERSION, appVersion: APP_VERSION, reason });
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      try {
        const map = await siteMap();
        await store(cache, (await liveStoredBefore()) ? map.stored.concat(map.live) : map.stored);
      } catch (error) {
        await caches.delete(CACHE);
        await reportInstallFailure(String((error && error.message) || error));
        throw error;
      }
      if (!self.registration.active) await self.skipWaiting();
    })()
  );
});

// The builds the open pages run, each page's file map's name; null for a page that does not say
// within two seconds (one still loading, or of a build that does not answer).
async function buildsOpen() {
  const pages = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  return Promise.all(
    pages.map(
      (page) =>
        new Promise((done) => {
          const channel = new MessageChannel();
          const timer = setTimeout(() => done(null), 2000);
          channel.port1.onmessage = (e) => {
            clearTimeout(timer);
            done((e.data && e.data.build) || null);
          };
          page.postMessage({ kind: 'which-build' }, [channel.port2]);
        })
    )
  );
}

// Deletes the caches of the other builds that no open page runs; keeps them all while a page does
// not say which build it runs.
async function cleanUp() {
  const open = await buildsOpen();
  if (open.includes(null)) return;
  for (const name of await caches.keys()) {
    if (!name.startsWith('kestrelmark-') || name === CACHE) continue;
    const maps = (await (await caches.open(name)).keys())
      .map((request) => new URL(request.url).pathname.split('/').pop())
      .filter((file) => /^files\.[0-9a-f]{12}\.js$/.test(file));
    // A cache of this build's map holds what this worker's own holds.
    if (!maps.some((map) => map !== SITE_FILES && open.includes(map))) await caches.delete(name);
  }
}

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      await self.clients.claim();
      await cleanUp();
    })()
  );
});

self.addEventListener('message', (event) => {
  const kind = event.data && event.data.kind;
  // A page at the menu takes the new build; its page reloads once this worker controls it.
  if (kind === 'take-over') event.waitUntil(self.skipWaiting());
  // A page started: the builds no page runs any more go.
  if (kind === 'hello') event.waitUntil(cleanUp());
  if (kind !== 'store-live') return;
  // A page with live scores set up: its feed's files are stored too, for use without a network.
  event.waitUntil(
    (async () => {
      try {
        await store(await caches.open(CACHE), (await siteMap()).live);
      } catch (error) {
        await reportInstallFailure(String((error && error.message) || error));
      }
    })()
  );
});

// Opened once for the worker's life: a page's start asks for a handful of files at once.
let opened = null;

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    (async () => {
      if (!opened) opened = caches.open(CACHE);
      const cache = await opened;
      // The address of the folder is the page itself. A page of an older build still open asks
      // for its own hashed files, from its build's cache.
      const found =
        (await cache.match(request, { ignoreSearch: true })) ||
        (request.mode === 'navigate'
          ? await cache.match('index.html')
          : HASHED.test(new URL(request.url).pathname)
            ? await caches.match(request, { ignoreSearch: true })
            : undefined);
      return found || fetch(request);
    })()
  );
});
