// Kestrelmark's service worker: keeps every file of one build in a cache of its own and serves
// the page from it, so the app starts and runs with no network. scripts/web.sh writes the build's
// version (a hash of its files), the app's version (the top CMakeLists.txt's) and the file lists
// into the lines below; a new build is a new cache, and the old one is deleted once the new one
// is complete. The live feed's files (the mqtt client) are stored only once a page has live
// scores set up (it says so, "store-live"), and a new build stores them again where the old
// cache had them.
'use strict';
const VERSION = '@VERSION@';
const APP_VERSION = '@APP_VERSION@';
const FILES = '@FILES@';
const LIVE_FILES = '@LIVE_FILES@';
const CACHE = 'kestrelmark-' + VERSION;

function store(cache, files) {
  // Past the browser's HTTP cache, so that a new version never stores an old file.
  return Promise.all(
    files.map(async (file) => {
      const response = await fetch(new Request(file, { cache: 'reload' }));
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
    for (const file of LIVE_FILES) if (await old.match(file)) return true;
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
        await store(cache, (await liveStoredBefore()) ? FILES.concat(LIVE_FILES) : FILES);
      } catch (error) {
        await caches.delete(CACHE);
        await reportInstallFailure(String((error && error.message) || error));
        throw error;
      }
      await self.skipWaiting();
    })()
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys())
        if (name.startsWith('kestrelmark-') && name !== CACHE) await caches.delete(name);
      await self.clients.claim();
    })()
  );
});

// A page with live scores set up: its feed's files are stored too, for use without a network.
self.addEventListener('message', (event) => {
  if (!event.data || event.data.kind !== 'store-live') return;
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) =>
        store(cache, LIVE_FILES).catch((error) => reportInstallFailure(String((error && error.message) || error)))
      )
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
      // The address of the folder is the page itself.
      const found =
        (await cache.match(request, { ignoreSearch: true })) ||
        (request.mode === 'navigate' ? await cache.match('index.html') : undefined);
      return found || fetch(request);
    })()
  );
});
