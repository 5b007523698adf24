// The browser build's benchmark (not a test), side by side in one run: this build, and, with
// --before, another build of the site (a build-web folder, such as one made from an earlier
// commit in a worktree of its own), measured in turn, round by round, so that the machine's
// ups and downs fall on both alike. Headless Chromium, the page at 412 x 915 (a phone, 2.6x):
//   - what each file weighs gzipped, what the first view loads, the whole site;
//   - the first visit: every request the page and its service worker make until the site is
//     stored for use offline, and their bytes (gzip, as a server that compresses sends them);
//   - the first drawn frame with a cold cache and from the service worker's cache, with the
//     moments the fonts, the module's script and the module were in (median of the rounds);
//   - the longest main-thread tasks from navigation to 2 s after the first frame, at 1x and at
//     4x CPU throttling (Chromium's trace);
//   - a tap's pressed look: in which animation frame after the touch, and how long after it;
//   - the idle scoreboard, its clock running: the whole browser's CPU (every process, as the
//     kernel counts it) over a while, against a floor page of the benchmark's own whose one
//     number changes once a second, each in a browser of its own; then a 10 s trace of what
//     the compositor does with the canvas;
//   - memory after 100 points played by touch: the page's JS heap (after a garbage collection)
//     and the module's wasm memory, and the deepest its stack went.
//   node bench/web.mjs [--before BUILD_WEB_DIR] [--rounds N] [--idle SECONDS] [--only PART,...]
// (after scripts/web.sh; PART: sizes, loads, tasks, press, idle, memory; run from anywhere)
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';
import {
  appState,
  closeAdvert,
  landscape,
  launch,
  memoryOf,
  phonePage,
  portrait,
  serve,
  settled,
  setUpSingles,
  tapElement,
  tapThrough,
  typeNames,
  waitForApp,
  waitForScene,
  webBuild,
} from '../tools/index.mjs';

const { values: options } = parseArgs({
  options: {
    before: { type: 'string' },
    rounds: { type: 'string', default: '5' },
    idle: { type: 'string', default: '30' },
    only: { type: 'string' },
  },
});
const rounds = Number(options.rounds);
const idleSeconds = Number(options.idle);
const parts = new Set((options.only || 'sizes,loads,tasks,press,idle,memory').split(','));

const builds = [
  ...(options.before ? [{ label: 'before', dir: options.before }] : []),
  { label: 'now', dir: webBuild },
].map((b) => ({ ...b, site: join(b.dir, 'site'), test: join(b.dir, 'test') }));

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const kb = (bytes) => (bytes / 1024).toFixed(1);
const ms = (list) => `${median(list).toFixed(0)} ms (${list.map((t) => t.toFixed(0)).join(', ')})`;
const sleep = (time) => new Promise((done) => setTimeout(done, time));
// A line per measure: its name, then each build's figure.
const row = (name, figures) =>
  console.log(`${name}\n${figures.map((f, i) => `  ${builds[i].label}: ${f}`).join('\n')}`);

// Every file of a folder, as paths relative to it with forward slashes.
function filesOf(folder, prefix = '') {
  return readdirSync(join(folder, prefix), { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? filesOf(folder, `${prefix}${e.name}/`) : [`${prefix}${e.name}`]
  );
}
// Each file's bytes and its gzip -9 bytes (fonts and pictures are served as they are).
function sizesOf(site) {
  return Object.fromEntries(
    filesOf(site)
      .sort()
      .map((f) => {
        const bytes = readFileSync(join(site, f));
        const gzip = /\.(woff2|png)$/.test(f)
          ? bytes.length
          : Math.min(bytes.length, gzipSync(bytes, { level: 9 }).length);
        return [f, { raw: bytes.length, gzip }];
      })
  );
}
for (const b of builds) b.sizes = sizesOf(b.site);
// The file a request's path names, or the page for the site's folder.
const fileOf = (path) => (path === '/' ? 'index.html' : path.slice(1));
const bytesOf = (b, paths) => paths.reduce((n, p) => n + (b.sizes[fileOf(p)]?.gzip ?? 0), 0);

const serveBuild = (b) => serve(b.site, { mounts: { '/test/': b.test } });

// The floor: a page of one number that changes once a second, as the scoreboard's clock does.
const floorFolder = mkdtempSync(join(tmpdir(), 'kestrelmark-floor-'));
writeFileSync(
  join(floorFolder, 'index.html'),
  '<!doctype html><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">' +
    '<title>floor</title><body style="margin:0;height:100vh;display:grid;place-items:center;background:#0e1a2b;' +
    'color:#fff;font:bold 120px sans-serif"><span id="n">0</span><script>let i = 0; ' +
    'setInterval(() => { document.getElementById("n").textContent = ++i; }, 1000);</script>'
);

// The page's own marks of its start, from navigation.
const startMarks = (page) =>
  page.evaluate(() => {
    const at = (name) => performance.getEntriesByName(name)[0]?.startTime ?? NaN;
    return {
      frame: KestrelmarkPage.firstFrameMs,
      fonts: at('kestrelmark-fonts'),
      script: at('kestrelmark-script'),
      module: at('kestrelmark-module'),
    };
  });

// --- The process tree of a browser, and the CPU time each process has had (ns, every thread).
function processTree(root) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone since the listing
    }
  }
  const tree = new Set([root]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of parents)
      if (!tree.has(pid) && tree.has(parent)) {
        tree.add(pid);
        grown = true;
      }
  }
  return [...tree];
}
function cpuOf(root) {
  const times = new Map();
  for (const pid of processTree(root)) {
    let sum = 0;
    try {
      for (const task of readdirSync(`/proc/${pid}/task`))
        sum += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
    } catch {
      continue;
    }
    times.set(pid, sum);
  }
  return times;
}
const cpuBetween = (before, after) => [...after].reduce((n, [pid, t]) => n + t - (before.get(pid) ?? 0), 0);

// --- A trace's events, and its threads by name.
async function traced(page, categories, run) {
  await page.tracing.start({ categories });
  await run();
  const events = JSON.parse(Buffer.from(await page.tracing.stop()).toString('utf8')).traceEvents;
  const threads = new Map();
  for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') threads.set(`${e.pid}/${e.tid}`, e.args.name);
  return { events, threadOf: (e) => threads.get(`${e.pid}/${e.tid}`) };
}

// The scoreboard of a best-of-seven singles match, its set clock started by the first point.
async function toTheScoreboard(page, url) {
  await page.evaluateOnNewDocument(() => {
    Element.prototype.requestFullscreen = undefined;
  });
  await page.goto(url);
  await settled(page);
  await waitForScene(page, 'MainMenu', 15000);
  await typeNames(page, 'ann', 'bob');
  await tapThrough(
    page,
    setUpSingles.map((n) => (n === 'set1' ? 'set6' : n))
  );
  await waitForScene(page, 'GamePlay', 5000);
}

// How deep the app module's stack has gone: the memory starts zeroed, and the stack grows down
// from its top (tools/wasm.mjs) towards the static data, so the lowest byte written in between
// is the deepest it went. {deepest, room} in bytes.
async function deepestStack(page, b) {
  const wasm = readdirSync(b.site).find((f) => /^kestrelmark-app(\.[0-9a-f]{12})?\.wasm$/.test(f));
  const { stackTop, dataEnd } = memoryOf(readFileSync(join(b.site, wasm)));
  const lowest = await page.evaluate(
    (from, to) => {
      const bytes = KestrelmarkPage.module.HEAPU8;
      for (let at = from; at < to; ++at) if (bytes[at] !== 0) return at;
      return to;
    },
    dataEnd + 4096,
    stackTop
  );
  return { deepest: stackTop - lowest, room: stackTop - dataEnd };
}

// A point for side 1 or 2 by touch, waited for; a set's result panel is taken with its OK.
async function point(page, side) {
  await closeAdvert(page);
  const score = (s) => `${s.elements.team1ScoreText?.text}:${s.elements.team2ScoreText?.text}`;
  const was = score(await appState(page));
  await tapElement(page, `team${side}Add`);
  const now = await waitForApp(
    page,
    (s) => s.advertShown || !!s.elements.resultOKBtn || !!s.elements.finalResult || score(s) !== was,
    5000,
    'the point'
  );
  if (now.elements.resultOKBtn) {
    await closeAdvert(page);
    await tapThrough(page, ['resultOKBtn']);
    await waitForApp(
      page,
      (s) => s.elements.team1ScoreText?.text === '0' || !!s.elements.finalResult,
      5000,
      'the next set'
    );
  }
}

const results = Object.fromEntries(builds.map((b) => [b.label, {}]));
const browser = await launch();
const servers = [];
try {
  for (const b of builds) {
    b.server = await serveBuild(b);
    servers.push(b.server);
  }

  // --- Loads: cold, the first visit's requests, and from the service worker's cache.
  if (parts.has('loads') || parts.has('sizes')) {
    for (const b of builds) Object.assign(results[b.label], { cold: [], cached: [], parts: {}, cachedParts: {} });
    for (let round = 0; round < rounds; ++round) {
      for (const b of builds) {
        const r = results[b.label];
        const context = await browser.createBrowserContext();
        const page = await phonePage(context, portrait);
        const asked = b.server.requests.length;
        await page.goto(b.server.url);
        await settled(page);
        const marks = await startMarks(page);
        r.cold.push(marks.frame);
        for (const k of ['fonts', 'script', 'module']) (r.parts[k] ||= []).push(marks[k]);
        if (round === 0)
          r.firstView = [
            'index.html',
            ...(await page.evaluate(() =>
              performance
                .getEntriesByType('resource')
                .filter((e) => e.responseEnd <= KestrelmarkPage.firstFrameMs)
                .map((e) => new URL(e.name).pathname.slice(1))
            )),
          ];
        await page.waitForFunction(() => navigator.serviceWorker.controller && KestrelmarkPage.offline === 'ready', {
          timeout: 15000,
        });
        // What the browser still fetches for the page (its icons) comes in a moment later.
        await sleep(1000);
        if (round === 0) r.visit = b.server.requests.slice(asked);
        await page.reload();
        await settled(page);
        const again = await startMarks(page);
        r.cached.push(again.frame);
        for (const k of ['fonts', 'script', 'module']) (r.cachedParts[k] ||= []).push(again[k]);
        await context.close();
      }
    }
  }

  if (parts.has('sizes')) {
    for (const b of builds) {
      const r = results[b.label];
      console.log(`--- ${b.label}: ${b.site}`);
      console.log('file                                            raw KB   gzip KB');
      for (const [f, s] of Object.entries(b.sizes))
        console.log(`${f.padEnd(46)} ${kb(s.raw).padStart(7)} ${kb(s.gzip).padStart(9)}`);
      const first = [...new Set(r.firstView)].filter((f) => b.sizes[f]);
      const sum = (files) => files.reduce((n, f) => n + b.sizes[f].gzip, 0);
      const stored = Object.keys(b.sizes).filter((f) => !/^((sw|live(\.[0-9a-f]+)?)\.js|_headers)$/.test(f));
      console.log(`first view (${first.join(', ')}): ${kb(sum(first))} KB`);
      console.log(
        `the site as stored for offline use: ${kb(sum(stored))} KB, and the worker ${kb(b.sizes['sw.js'].gzip)} KB`
      );
      r.firstViewBytes = sum(first);
      r.siteBytes = sum(stored) + b.sizes['sw.js'].gzip;
    }
  }

  if (parts.has('loads')) {
    console.log('--- loads');
    row(
      'first visit, until the site is stored for use offline: requests, bytes (gzip), the files asked for more than once',
      builds.map((b) => {
        const visit = results[b.label].visit;
        const counts = {};
        for (const p of visit) counts[p] = (counts[p] || 0) + 1;
        const twice = Object.entries(counts)
          .filter(([, n]) => n > 1)
          .map(([p, n]) => `${p} ${n}x`);
        return `${visit.length} requests, ${kb(bytesOf(b, visit))} KB; ${twice.length ? twice.join(', ') : 'none twice'}`;
      })
    );
    for (const [name, frames, parts] of [
      ['first frame, cold cache: median', 'cold', 'parts'],
      ["first frame from the service worker's cache (offline start): median", 'cached', 'cachedParts'],
    ]) {
      row(
        name,
        builds.map((b) => ms(results[b.label][frames]))
      );
      for (const k of ['fonts', 'script', 'module'])
        row(
          `  ${k} in`,
          builds.map((b) => ms(results[b.label][parts][k]))
        );
    }
  }

  // --- The main thread's tasks from navigation to 2 s after the first frame.
  if (parts.has('tasks')) {
    console.log('--- main-thread tasks, navigation to 2 s after the first frame (the longest three per load)');
    for (const rate of [1, 4]) {
      const longest = Object.fromEntries(builds.map((b) => [b.label, []]));
      for (let round = 0; round < Math.min(rounds, 3); ++round) {
        for (const b of builds) {
          const context = await browser.createBrowserContext();
          const page = await phonePage(context, portrait);
          const cdp = await page.createCDPSession();
          await cdp.send('Emulation.setCPUThrottlingRate', { rate });
          let firstFrame = 0;
          const { events, threadOf } = await traced(
            page,
            ['disabled-by-default-devtools.timeline', 'toplevel', 'blink.user_timing'],
            async () => {
              await page.goto(b.server.url);
              await settled(page, 30000);
              firstFrame = await page.evaluate(() => KestrelmarkPage.firstFrameMs);
              await sleep(2000);
            }
          );
          // The page's main thread is the one its marks are on; navigation began firstFrame ms
          // before the first frame's mark.
          const mark = events.find((e) => e.name === 'kestrelmark-first-frame');
          const end = mark.ts + 2e6,
            begin = mark.ts - firstFrame * 1000;
          const tasks = events
            .filter(
              (e) =>
                e.name === 'RunTask' &&
                e.ph === 'X' &&
                e.pid === mark.pid &&
                threadOf(e) === 'CrRendererMain' &&
                e.ts + e.dur >= begin &&
                e.ts <= end
            )
            .map((e) => ({ ms: e.dur / 1000, at: (e.ts - begin) / 1000 }))
            .sort((x, y) => y.ms - x.ms);
          longest[b.label].push(tasks.slice(0, 3));
          await context.close();
        }
      }
      row(
        `at ${rate}x: each load's longest tasks, ms (at ms from navigation; the first frame in ${rate}x comes later)`,
        builds.map((b) =>
          longest[b.label]
            .map((list) => list.map((t) => `${t.ms.toFixed(0)} (at ${t.at.toFixed(0)})`).join(', '))
            .join('; ')
        )
      );
      for (const b of builds)
        results[b.label][`longestTask${rate}x`] = Math.max(...longest[b.label].map((l) => l[0].ms));
    }
  }

  // --- A press: in which animation frame after the touch does the button look pressed?
  if (parts.has('press')) {
    const frames = Object.fromEntries(builds.map((b) => [b.label, []]));
    const delays = Object.fromEntries(builds.map((b) => [b.label, []]));
    const pages = [];
    for (const b of builds) {
      const context = await browser.createBrowserContext();
      const page = await phonePage(context, portrait);
      await page.goto(b.server.url + '?scene=MainMenu');
      await settled(page);
      await sleep(1500);
      pages.push({ b, page, context, cdp: await page.createCDPSession() });
    }
    for (let i = 0; i < rounds; ++i) {
      for (const { b, page, cdp } of pages) {
        // A page behind another may get no animation frames; the house advert may have come up
        // over the menu.
        await page.bringToFront();
        if (await closeAdvert(page)) await sleep(300);
        const button = (await appState(page)).elements.OnReadyClick.css;
        // After the app's own listener: counts the animation frames until the app has drawn.
        await page.evaluate(() => {
          window.pressFrames = new Promise((done) => {
            window.addEventListener(
              'pointerdown',
              (e) => {
                const draws = KestrelmarkPage.appState().draws;
                let n = 0;
                const look = (time) => (
                  ++n,
                  KestrelmarkPage.appState().draws > draws
                    ? done({ n, ms: time - e.timeStamp })
                    : requestAnimationFrame(look)
                );
                requestAnimationFrame(look);
              },
              { once: true }
            );
          });
        });
        const at = { x: button[0] + button[2] / 2, y: button[1] + 8 };
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at] });
        const pressed = await page.evaluate(() =>
          Promise.race([
            window.pressFrames,
            new Promise((done) =>
              setTimeout(
                () => done({ n: NaN, ms: NaN, stuck: JSON.stringify(KestrelmarkPage.appState()).slice(0, 300) }),
                5000
              )
            ),
          ])
        );
        if (pressed.stuck || !(pressed.ms >= 0)) console.log(`${b.label}: no pressed look: ${JSON.stringify(pressed)}`);
        frames[b.label].push(pressed.n);
        delays[b.label].push(pressed.ms);
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: 2, y: 2 }] });
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        await sleep(300);
      }
    }
    for (const { context } of pages) await context.close();
    console.log('--- a press');
    row(
      'a press looks pressed in animation frame (after the touch), and that frame began ms after it',
      builds.map((b) => `frame ${frames[b.label].join(', ')}; ${ms(delays[b.label])}`)
    );
    for (const b of builds) results[b.label].press = median(delays[b.label]);
  }

  // --- The idle scoreboard against the floor page: each in a browser of its own.
  if (parts.has('idle')) {
    // Each build with its music playing, as the scoreboard plays it, and with the music off
    // (the sound settings' choice, in the store before the page loads).
    const pagesToIdle = [
      { label: 'floor', floor: true },
      ...builds.flatMap((b) => [
        { ...b, music: true },
        { ...b, label: `${b.label}, music off`, music: false },
      ]),
    ];
    const cpu = Object.fromEntries(pagesToIdle.map((p) => [p.label, []]));
    const compositor = {};
    const pictures = {};
    const idleRounds = Math.max(1, Math.min(rounds, 3));
    for (let round = 0; round < idleRounds; ++round) {
      for (const p of pagesToIdle) {
        const own = await launch();
        try {
          const context = await own.createBrowserContext();
          const page = await phonePage(context, landscape);
          let floorServer = null;
          if (p.floor) {
            floorServer = await serve(floorFolder);
            await page.goto(floorServer.url);
          } else {
            if (!p.music)
              await page.evaluateOnNewDocument(() => {
                localStorage.setItem('kestrelmark.layout', '2');
                localStorage.setItem('kestrelmark.counter.preferences', '1');
                localStorage.setItem('kestrelmark.entry.preferences.1', '{"v":1,"soundEffects":true,"music":false}');
              });
            await toTheScoreboard(page, p.server.url);
            await tapThrough(page, ['team1Add']);
          }
          await sleep(3000);
          const before = p.floor ? null : await appState(page);
          const start = cpuOf(own.process().pid);
          await sleep(idleSeconds * 1000);
          const used = cpuBetween(start, cpuOf(own.process().pid));
          cpu[p.label].push(used / 1e6);
          if (!p.floor && round === 0) {
            const after = await appState(page);
            pictures[p.label] =
              `${after.draws - before.draws} pictures and ${after.frame - before.frame} frames in ` +
              `${(after.time - before.time).toFixed(1)} s (clock ${before.elements.secLabel.text} to ${after.elements.secLabel.text})`;
          }
          if (round === 0) {
            // What the compositor is handed while the clock runs.
            const { events, threadOf } = await traced(
              page,
              ['-*', 'cc', 'viz', 'blink', 'gpu', 'toplevel', 'disabled-by-default-devtools.timeline'],
              () => sleep(10000)
            );
            const sum = (test) => {
              const found = events.filter((e) => e.ph === 'X' && test(e));
              return `${found.length}, ${(found.reduce((n, e) => n + (e.dur || 0), 0) / 1000).toFixed(1)} ms`;
            };
            compositor[p.label] = [
              `canvas resources produced ${sum((e) => /ProduceCanvasResource|PrepareTransferableResource/.test(e.name))}`,
              `commits ${sum((e) => e.name === 'Commit' && threadOf(e) === 'CrRendererMain')}`,
              `layer updates ${sum((e) => e.name === 'LayerTreeHost::DoUpdateLayers')}`,
              `gamepad polling thread tasks ${sum((e) => /RunTask$/.test(e.name) && threadOf(e) === 'Gamepad polling thread')}`,
            ].join('; ');
          }
          await context.close();
          await floorServer?.close();
        } finally {
          await own.close();
        }
      }
    }
    console.log(`--- the idle scoreboard, its clock running, against the floor page (${idleSeconds} s each)`);
    const floor = median(cpu.floor);
    console.log(`the floor page: whole-browser CPU ${ms(cpu.floor)} in ${idleSeconds} s`);
    console.log(`  trace of 10 s: ${compositor.floor}`);
    const each = (name, figure) =>
      console.log(
        `${name}\n${pagesToIdle
          .filter((p) => !p.floor)
          .map((p) => `  ${p.label}: ${figure(p.label)}`)
          .join('\n')}`
      );
    each(
      `whole-browser CPU in ${idleSeconds} s (x the floor page's)`,
      (l) => `${ms(cpu[l])} (${(median(cpu[l]) / floor).toFixed(2)}x)`
    );
    each('drawn meanwhile', (l) => pictures[l]);
    each('trace of 10 s (count, time)', (l) => compositor[l]);
  }

  // --- Memory after 100 points by touch.
  if (parts.has('memory')) {
    const memory = {};
    for (const b of builds) {
      const context = await browser.createBrowserContext();
      const page = await phonePage(context, landscape);
      await toTheScoreboard(page, b.server.url);
      const start = (await appState(page)).memory;
      // Sets that go to deuce, won in turn: four sets of 22 points, then 12 of the fifth.
      let played = 0;
      for (let set = 0; played < 100; ++set)
        for (let p = 0; p < 22 && played < 100; ++p, ++played) await point(page, p < 20 ? (p % 2) + 1 : (set % 2) + 1);
      const cdp = await page.createCDPSession();
      await cdp.send('HeapProfiler.collectGarbage');
      await cdp.send('HeapProfiler.collectGarbage');
      const heap = await cdp.send('Runtime.getHeapUsage');
      const state = await appState(page);
      memory[b.label] = { start, wasm: state.memory, heap: heap.usedSize, stack: await deepestStack(page, b) };
      await context.close();
    }
    console.log('--- memory after 100 points (four sets to deuce and 12 points of the fifth)');
    const mb = (bytes) => (bytes / 1048576).toFixed(2);
    row(
      'JS heap (used, after a collection) + wasm memory',
      builds.map((b) => {
        const m = memory[b.label];
        return `${mb(m.heap + m.wasm)} MiB: heap ${mb(m.heap)} + wasm ${mb(m.wasm)} (wasm ${mb(m.start)} as the match began)`;
      })
    );
    row(
      "the deepest the module's stack went, from the start to the 100th point, of its room",
      builds.map((b) => {
        const s = memory[b.label].stack;
        return `${(s.deepest / 1024).toFixed(1)} KiB of ${(s.room / 1024).toFixed(0)} KiB`;
      })
    );
  }
} finally {
  await browser.close();
  for (const s of servers) await s.close();
  rmSync(floorFolder, { recursive: true, force: true });
}
