// The browser build's benchmark (not a test): what each file of the site weighs gzipped, what the
// first view loads and the whole site; the time from navigation to the first drawn frame at
// 412 x 915 in headless Chromium, with a cold cache and from the service worker's cache (median
// of `runs`, default 5), with the moments the fonts, the module's script and the module were in;
// how many animation frames a press takes to look pressed; how many pictures an idle scoreboard
// draws in 30 s while its clock runs; and the wasm memory before and after a best-of-seven match
// played by touch.
//   node bench/web.mjs [runs]        (after scripts/web.sh; run from anywhere)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import {
  appState,
  closeAdvert,
  landscape,
  launch,
  phonePage,
  portrait,
  serveSite,
  settled,
  setUpSingles,
  site,
  siteFiles,
  tapElement,
  tapThrough,
  typeNames,
  waitForApp,
  waitForScene,
} from '../tools/index.mjs';

const runs = Number(process.argv[2] || 5);
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const kb = (bytes) => (bytes / 1024).toFixed(1);
const ms = (list) => `median ${median(list).toFixed(0)} ms (${list.map((t) => t.toFixed(0)).join(', ')})`;

const sizes = Object.fromEntries(
  siteFiles().map((f) => {
    const bytes = readFileSync(join(site, f));
    return [f, { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length }];
  })
);
// Already compressed: served as they are.
for (const s of Object.values(sizes)) if (s.gzip > s.raw) s.gzip = s.raw;
for (const [f, s] of Object.entries(sizes)) if (/\.(woff2|png)$/.test(f)) s.gzip = Math.min(s.gzip, s.raw);

const browser = await launch();
const server = await serveSite();

// The page's own marks of its start, from navigation.
const start = (page) =>
  page.evaluate(() => {
    const at = (name) => performance.getEntriesByName(name)[0]?.startTime ?? NaN;
    return {
      frame: KestrelmarkPage.firstFrameMs,
      fonts: at('kestrelmark-fonts'),
      script: at('kestrelmark-script'),
      module: at('kestrelmark-module'),
    };
  });

try {
  const cold = [],
    cached = [],
    parts = { fonts: [], script: [], module: [] },
    cachedParts = { fonts: [], script: [], module: [] };
  let firstView = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context, portrait);
    await page.goto(server.url);
    await settled(page);
    const marks = await start(page);
    cold.push(marks.frame);
    for (const k of Object.keys(parts)) parts[k].push(marks[k]);
    // What the page had fetched by its first frame.
    if (i === 0)
      firstView = [
        'index.html',
        ...(await page.evaluate(() =>
          performance
            .getEntriesByType('resource')
            .filter((r) => r.responseEnd <= KestrelmarkPage.firstFrameMs)
            .map((r) => new URL(r.name).pathname.slice(1))
        )),
      ];
    await page.waitForFunction(() => navigator.serviceWorker.controller, { timeout: 15000 });
    await page.reload();
    await settled(page);
    const again = await start(page);
    cached.push(again.frame);
    for (const k of Object.keys(cachedParts)) cachedParts[k].push(again[k]);
    await context.close();
  }

  const first = [...new Set(firstView)].filter((f) => sizes[f]);
  const sum = (files) => files.reduce((n, f) => n + sizes[f].gzip, 0);
  const all = Object.keys(sizes);
  console.log('file                                  raw KB   gzip KB');
  for (const f of all) console.log(`${f.padEnd(36)} ${kb(sizes[f].raw).padStart(7)} ${kb(sizes[f].gzip).padStart(9)}`);
  console.log(`first view (${first.join(', ')}): ${kb(sum(first))} KB gzipped`);
  console.log(`whole site: ${kb(sum(all))} KB gzipped`);
  console.log(`first frame, cold cache: ${ms(cold)}`);
  for (const [k, list] of Object.entries(parts)) console.log(`  ${k} in: ${ms(list)}`);
  console.log(`first frame from the service worker's cache: ${ms(cached)}`);
  for (const [k, list] of Object.entries(cachedParts)) console.log(`  ${k} in: ${ms(list)}`);

  // A press: in which animation frame after the touch does the button look pressed?
  {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context, portrait);
    await page.goto(server.url + '?scene=MainMenu');
    await settled(page);
    const frames = [];
    for (let i = 0; i < 5; ++i) {
      const button = (await appState(page)).elements.OnReadyClick.css;
      // After the app's own listener: counts the animation frames until the app has drawn.
      await page.evaluate(() => {
        window.pressFrames = new Promise((done) => {
          window.addEventListener(
            'pointerdown',
            () => {
              const draws = KestrelmarkPage.appState().draws;
              let n = 0;
              const look = () => (
                ++n,
                KestrelmarkPage.appState().draws > draws ? done(n) : requestAnimationFrame(look)
              );
              requestAnimationFrame(look);
            },
            { once: true }
          );
        });
      });
      const cdp = await page.createCDPSession();
      const at = { x: button[0] + button[2] / 2, y: button[1] + 8 };
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at] });
      frames.push(await page.evaluate(() => window.pressFrames));
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: 2, y: 2 }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await new Promise((done) => setTimeout(done, 300));
    }
    console.log(`a press looks pressed in animation frame ${frames.join(', ')} after the touch`);
    await context.close();
  }

  // The scoreboard, its set clock running, left alone for 30 s; then a best-of-seven match.
  {
    const context = await browser.createBrowserContext();
    const page = await phonePage(context, landscape);
    await page.evaluateOnNewDocument(() => {
      Element.prototype.requestFullscreen = undefined;
    });
    // From the splash, which resets the match record (the points a set is played to) as the app
    // starts.
    await page.goto(server.url);
    await settled(page);
    const memory = [(await appState(page)).memory];
    await waitForScene(page, 'MainMenu', 15000);
    await typeNames(page, 'ann', 'bob');
    await tapThrough(
      page,
      setUpSingles.map((n) => (n === 'set1' ? 'set6' : n))
    );
    await waitForScene(page, 'GamePlay', 5000);
    await tapThrough(page, ['team1Add']);
    const before = await appState(page);
    await new Promise((done) => setTimeout(done, 30000));
    const after = await appState(page);
    console.log(
      `idle scoreboard, clock running: ${after.draws - before.draws} pictures and ${after.frame - before.frame} ` +
        `frames in ${(after.time - before.time).toFixed(1)} s (clock ${before.elements.secLabel.text} to ` +
        `${after.elements.secLabel.text})`
    );
    memory.push(after.memory);
    // Best of seven: four sets of straight points, each played until its result shows.
    const over = (s) => !!(s.elements.resultOKBtn || s.elements.finalResult);
    for (let set = 0; set < 4; ++set) {
      for (let point = 0; point < 30 && !over(await appState(page)); ++point) {
        await closeAdvert(page);
        const score = Number((await appState(page)).elements.team1ScoreText?.text ?? 0);
        await tapElement(page, 'team1Add');
        await waitForApp(
          page,
          (s) => s.advertShown || over(s) || Number(s.elements.team1ScoreText?.text) > score,
          5000,
          'the point'
        );
      }
      await closeAdvert(page);
      if ((await appState(page)).elements.resultOKBtn) await tapThrough(page, ['resultOKBtn']);
      await waitForApp(
        page,
        (s) => s.elements.team1ScoreText?.text === '0' || !!s.elements.finalResult,
        5000,
        'the next set'
      ).catch(async (e) => {
        const s = await appState(page);
        console.log(
          JSON.stringify({
            advert: s.advertShown,
            score: s.elements.team1ScoreText,
            ok: s.elements.resultOKBtn,
            names: Object.keys(s.elements).filter((n) => /result|Display|share/i.test(n)),
          })
        );
        throw e;
      });
      await closeAdvert(page);
      memory.push((await appState(page)).memory);
    }
    await waitForApp(page, (s) => !!s.elements.finalResult, 10000, 'the final result screen');
    memory.push((await appState(page)).memory);
    console.log(
      `wasm memory, from the menu through a best-of-seven match: ${memory.map((m) => `${m / 1048576} MiB`).join(', ')}`
    );
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
