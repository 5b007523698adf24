// Kestrelmark's JS tooling, for the tests, the benchmark and the scripts (never for the product):
//   chromium.mjs  Debian's chromium, headless, through puppeteer-core
//   server.mjs    a static file server on a loopback port the system picks
//   site.mjs      where the browser build is, its file map, a new build of it, the server for it
//   page.mjs      the app in the page: a phone's page, the app's state, taps, the menu's walks
//   wasm.mjs      what a wasm module's binary says of its memory
export * from './chromium.mjs';
export * from './server.mjs';
export * from './site.mjs';
export * from './page.mjs';
export * from './wasm.mjs';
