// Measures the built site (not a test): what each file weighs gzipped, what the first view loads,
// and the time from navigation to the first drawn frame in headless Chromium at 412x915, with a
// cold cache and from the service worker's cache (median of `runs`, default 5).
//   node tests/web/measure.mjs [runs]
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {gzipSync} from 'node:zlib';
import {launch, phonePage, portrait, serve, settled, site, siteFiles} from './support.mjs';

const runs = Number(process.argv[2] || 5);
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const kb = (bytes) => (bytes / 1024).toFixed(1);

const sizes = Object.fromEntries(siteFiles().map((f) => {
  const bytes = readFileSync(join(site, f));
  return [f, {raw: bytes.length, gzip: gzipSync(bytes, {level: 9}).length}];
}));
// Already compressed: served as they are.
for (const [f, s] of Object.entries(sizes)) if (/\.(woff2|png)$/.test(f)) s.gzip = Math.min(s.gzip, s.raw);

const browser = await launch();
const server = await serve();
const firstFrame = async (page) => {
  await settled(page);
  return page.evaluate(() => KestrelmarkPage.firstFrameMs);
};
const cold = [], cached = [], paint = [];
let firstView = [];
try {
  for (let i = 0; i < runs; ++i) {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context, portrait);
    await page.goto(server.url);
    cold.push(await firstFrame(page));
    paint.push(await page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN));
    // What the page had fetched by its first frame.
    if (i === 0) firstView = ['index.html', ...await page.evaluate(() => performance.getEntriesByType('resource')
      .filter((r) => r.responseEnd <= KestrelmarkPage.firstFrameMs).map((r) => new URL(r.name).pathname.slice(1)))];
    await page.waitForFunction(() => navigator.serviceWorker.controller, {timeout: 15000});
    await page.reload();
    cached.push(await firstFrame(page));
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}

const first = [...new Set(firstView)].filter((f) => sizes[f]);
const sum = (files, key) => files.reduce((n, f) => n + sizes[f][key], 0);
const all = Object.keys(sizes);
console.log('file                                  raw KB   gzip KB');
for (const f of all) console.log(`${f.padEnd(36)} ${kb(sizes[f].raw).padStart(7)} ${kb(sizes[f].gzip).padStart(9)}`);
console.log(`first view (${first.join(', ')}): ${kb(sum(first, 'gzip'))} KB gzipped`);
console.log(`whole site: ${kb(sum(all, 'gzip'))} KB gzipped`);
console.log(`first frame, cold cache: median ${median(cold).toFixed(0)} ms (${cold.map((t) => t.toFixed(0)).join(', ')})`);
console.log(`first contentful paint, cold cache: median ${median(paint).toFixed(0)} ms`);
console.log(`first frame from the service worker's cache: median ${median(cached).toFixed(0)} ms (${cached.map((t) => t.toFixed(0)).join(', ')})`);
