// The page in headless Chromium at a phone's size: it starts, lays the canvas out, has its font
// before the first frame, runs the app's scripts inside the page, and says clearly what went
// wrong when it cannot start.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { landscape, phonePage, portrait, root, served, settled } from '../../tools/index.mjs';
import { browserAndServer, nativeOutput, temporaryFolder } from './support.mjs';

const held = browserAndServer();

// Opens the page in a browser context of its own (no service worker or cache carries over),
// waits until it has started or failed, and runs `body` on it. `prepare` runs before the page loads.
async function onPage(viewport, body, prepare) {
  const context = await held.browser.createBrowserContext();
  try {
    const page = await phonePage(context, viewport);
    if (prepare) await prepare(page);
    await page.goto(held.server.url);
    const result = await settled(page);
    await body(page, result);
  } finally {
    await context.close();
  }
}

// The largest rectangle of the canvas's shape that fits the window, centred, in CSS pixels.
function letterboxed(viewport, shape) {
  const scale = Math.min(viewport.width / shape[0], viewport.height / shape[1]);
  const width = shape[0] * scale,
    height = shape[1] * scale;
  return { left: (viewport.width - width) / 2, top: (viewport.height - height) / 2, width, height };
}

// The canvas a phone's screen gets: its layout's shape grown along the long side, up to 22 : 9.
function canvasFor(viewport) {
  const tall = viewport.height > viewport.width;
  const long = Math.min(
    Math.max((720 * Math.max(viewport.width, viewport.height)) / Math.min(viewport.width, viewport.height), 1280),
    1760
  );
  return tall ? [720, long] : [long, 720];
}

// The colour of the canvas's pixel at a CSS point.
function pixelAt(page, x, y) {
  return page.evaluate(
    (x, y) => {
      const k = KestrelmarkPage.view.pixelRatio;
      return Array.from(KestrelmarkPage.readPixels(Math.round(x * k), Math.round(y * k), 1, 1).data.slice(0, 3));
    },
    x,
    y
  );
}

for (const [name, viewport] of [
  ['upright', portrait],
  ['turned', landscape],
]) {
  test(`the page starts on a phone held ${name}: the scene in its layout on the whole screen at the screen's pixels, font before the first frame`, async () => {
    await onPage(viewport, async (page, result) => {
      assert.deepEqual(result, { state: 'ready', failure: null }, page.messages.join('\n'));
      const shown = await page.evaluate(() => {
        const box = KestrelmarkPage.canvas.getBoundingClientRect();
        const app = KestrelmarkPage.appState();
        return {
          box: { left: box.left, top: box.top, width: box.width, height: box.height },
          pixels: [KestrelmarkPage.canvas.width, KestrelmarkPage.canvas.height],
          scene: app.view.cssCanvas,
          appPixels: app.view.pixels,
          layout: app.layout,
          fonts: KestrelmarkPage.fontsLoaded,
          firstFrameMs: KestrelmarkPage.firstFrameMs,
          regular: document.fonts.check('28px "Kestrelmark Sans"', 'Kestrelmark'),
          bold: document.fonts.check('bold 28px "Kestrelmark Sans"', 'Kestrelmark'),
          failureShown: !document.getElementById('failure').hidden,
        };
      });
      // The canvas covers the window, its backing store at the pixel ratio; the scene's canvas
      // takes the screen's shape (720 wide and 1599 high upright, 1599 by 720 turned) and fills
      // it, no bar on any side wider than 2 % of it.
      assert.deepEqual(shown.box, { left: 0, top: 0, width: viewport.width, height: viewport.height });
      assert.deepEqual(shown.pixels, [Math.round(viewport.width * 2.6), Math.round(viewport.height * 2.6)]);
      assert.deepEqual(shown.appPixels, shown.pixels);
      assert.equal(shown.layout, viewport.width < viewport.height ? 'tall' : 'wide');
      const expected = letterboxed(viewport, canvasFor(viewport));
      for (const [i, key] of ['left', 'top', 'width', 'height'].entries())
        assert.ok(
          Math.abs(shown.scene[i] - expected[key]) <= 1,
          `${key}: ${shown.scene} against ${JSON.stringify(expected)}`
        );
      assert.ok(viewport.width - shown.scene[2] <= 0.02 * viewport.width, `bars at the sides: ${shown.scene}`);
      assert.ok(viewport.height - shown.scene[3] <= 0.02 * viewport.height, `bars above and below: ${shown.scene}`);
      assert.equal(shown.fonts, true);
      assert.equal(shown.regular && shown.bold, true);
      assert.ok(shown.firstFrameMs > 0, 'no first frame');
      assert.equal(shown.failureShown, false);
      // The splash's first frame is drawn: the scene's navy to every corner of the screen.
      for (const [x, y] of [
        [2, 2],
        [viewport.width - 2, 2],
        [2, viewport.height - 2],
        [viewport.width - 2, viewport.height - 2],
      ])
        assert.deepEqual(await pixelAt(page, x, y), [0x0e, 0x1a, 0x2b], `at ${x}, ${y}`);
    });
  });
}

// A screen of another shape than a phone's (a tablet's 3 : 4) keeps its layout's designed shape,
// letterboxed, the bars beside it darker than the scene.
test('on a screen shorter than a phone the scene is letterboxed, with the bars beside it drawn', async () => {
  const tablet = { ...portrait, width: 600, height: 800 };
  await onPage(tablet, async (page, result) => {
    assert.equal(result.state, 'ready', page.messages.join('\n'));
    const scene = await page.evaluate(() => KestrelmarkPage.appState().view.cssCanvas);
    const expected = letterboxed(tablet, [720, 1280]);
    for (const [i, key] of ['left', 'top', 'width', 'height'].entries())
      assert.ok(Math.abs(scene[i] - expected[key]) <= 1, `${key}: ${scene} against ${JSON.stringify(expected)}`);
    assert.deepEqual(await pixelAt(page, scene[0] + 4, scene[1] + 4), [0x0e, 0x1a, 0x2b]);
    assert.deepEqual(await pixelAt(page, scene[0] / 2, scene[1] + 4), [8, 16, 26]);
  });
});

test('turning the phone lays the canvas out again', async () => {
  await onPage(portrait, async (page) => {
    await page.setViewport(landscape);
    await page.waitForFunction(() => KestrelmarkPage.appState().layout === 'wide', { timeout: 5000 });
    assert.deepEqual(await page.evaluate(() => [KestrelmarkPage.canvas.width, KestrelmarkPage.canvas.height]), [
      Math.round(915 * 2.6),
      Math.round(412 * 2.6),
    ]);
    assert.deepEqual(await page.evaluate(() => KestrelmarkPage.appState().view.cssCanvas), [0, 0, 915, 412]);
  });
});

test('the whole-app script run inside the page prints what the native driver prints', async () => {
  await onPage(portrait, async (page, result) => {
    assert.equal(result.state, 'ready', page.messages.join('\n'));
    const options = ['--date', '2026-12-22', '--cache', temporaryFolder()];
    const script = readFileSync(join(root, 'tests/fixtures/scripts/whole-app.txt'), 'utf8');
    const inPage = await page.evaluate((s, o) => KestrelmarkPage.runScript(s, o), script, options);
    assert.equal(inPage.code, 0);
    assert.equal(
      inPage.output,
      nativeOutput([...options, '--script', join(root, 'tests/fixtures/scripts/whole-app.txt')])
    );
  });
});

// The app's version: the VERSION of the top CMakeLists.txt's project(), read from the file.
const appVersion = readFileSync(join(root, 'CMakeLists.txt'), 'utf8').match(
  /project\(kestrelmark VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )]/
)[1];

test("the page's footer, its service worker and the app's first page carry the version of the top CMakeLists.txt", async () => {
  await onPage(portrait, async (page, result) => {
    assert.equal(result.state, 'ready', page.messages.join('\n'));
    const shown = await page.evaluate(async () => {
      const footer = document.getElementById('version');
      const box = footer.getBoundingClientRect();
      const worker = await (await fetch('sw.js')).text();
      return {
        footer: footer.textContent,
        // The running app's canvas lies over the footer.
        over: document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2).id,
        worker: (worker.match(/const APP_VERSION = '([^']*)';/) || [])[1],
      };
    });
    assert.deepEqual(shown, { footer: `Kestrelmark ${appVersion}`, over: 'screen', worker: appVersion });
    const run = await page.evaluate(() =>
      KestrelmarkPage.runScript('wait 6.2\ndump versionTxt\n', ['--date', '2026-12-22'])
    );
    const dump = JSON.parse(run.output.trim().split('\n').pop());
    assert.equal(dump.elements.versionTxt.text, `Kestrelmark ${appVersion}`);
  });
});

test('bad states get a message, never a blank page', async (t) => {
  const cases = [
    {
      name: 'no WebAssembly',
      prepare: (page) =>
        page.evaluateOnNewDocument(() => {
          delete window.WebAssembly;
        }),
      title: 'This browser cannot run Kestrelmark',
      text: /needs WebAssembly/,
    },
    {
      name: 'the wasm does not load',
      missing: 'kestrelmark-app.wasm',
      title: 'Kestrelmark could not start',
      text: /did not load .*Check the connection and reload/,
    },
    {
      name: 'the module script does not load',
      missing: 'kestrelmark-app.js',
      title: 'Kestrelmark could not start',
      text: /kestrelmark-app\.[0-9a-f]{12}\.js did not load/,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      if (c.missing) held.server.missing.add(`/${served(c.missing)}`);
      await onPage(
        portrait,
        async (page, result) => {
          assert.equal(result.state, 'failed');
          const shown = await page.evaluate(() => {
            const box = document.getElementById('failure');
            return {
              hidden: box.hidden,
              title: box.querySelector('h1').textContent,
              text: box.querySelector('p').textContent,
              canvasHidden: KestrelmarkPage.canvas.hidden,
              height: box.getBoundingClientRect().height,
              footer: document.getElementById('version').textContent,
              footerHeight: document.getElementById('version').getBoundingClientRect().height,
            };
          });
          assert.equal(shown.hidden, false);
          assert.equal(shown.footer, `Kestrelmark ${appVersion}`);
          assert.ok(shown.footerHeight > 8, 'the version is not shown under the message');
          assert.ok(shown.height > 40, 'the message takes no room');
          assert.equal(shown.canvasHidden, true);
          assert.equal(shown.title, c.title);
          assert.match(shown.text, c.text);
        },
        c.prepare
      ).finally(() => held.server.missing.clear());
    });
  }
});

test('storage that is refused, full or damaged is said, and the app runs on with its matches in memory', async (t) => {
  const cases = [
    {
      name: 'refused',
      notice: /does not let Kestrelmark keep data: the matches scored here are not kept/,
      log: /cannot be read: the browser does not let this page keep data/,
      prepare: (page) =>
        page.evaluateOnNewDocument(() => {
          Object.defineProperty(window, 'localStorage', {
            get() {
              throw new DOMException('storage is off', 'SecurityError');
            },
          });
        }),
    },
    {
      name: 'full',
      notice: /storage for Kestrelmark is full: the matches scored now are not kept/,
      log: /cannot be stored: the browser's storage for this page is full/,
      prepare: (page) =>
        page.evaluateOnNewDocument(() => {
          Storage.prototype.setItem = () => {
            throw new DOMException('no room', 'QuotaExceededError');
          };
        }),
    },
    {
      name: 'damaged',
      notice: null,
      log: /not readable \(not a JSON object\); kept aside as kestrelmark\.damaged\.1\.kestrelmark\.settings, starting with none/,
      prepare: (page) =>
        page.evaluateOnNewDocument(() => {
          if (!sessionStorage.getItem('seeded')) {
            sessionStorage.setItem('seeded', '1');
            localStorage.setItem('kestrelmark.settings', '{"Team1Name": "ANN", broken');
          }
        }),
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await onPage(
        portrait,
        async (page, result) => {
          assert.equal(result.state, 'ready', page.messages.join('\n'));
          // The splash writes the match record as it ends: the store holds it in memory either way.
          await page.waitForFunction(() => KestrelmarkPage.appState().store.Set === 3, { timeout: 10000 });
          const shown = await page.evaluate(() => {
            const box = document.getElementById('storage-notice');
            return {
              hidden: box.hidden,
              text: box.textContent,
              log: KestrelmarkPage.log || [],
              failure: KestrelmarkPage.failure,
            };
          });
          assert.equal(shown.failure, null);
          if (c.notice) assert.match(shown.text, c.notice);
          else assert.equal(shown.hidden, true);
          assert.ok(
            shown.log.some((l) => c.log.test(l)),
            shown.log.join('\n')
          );
          if (c.name === 'damaged')
            assert.equal(
              await page.evaluate(() => localStorage.getItem('kestrelmark.damaged.1.kestrelmark.settings')),
              '{"Team1Name": "ANN", broken'
            );
        },
        c.prepare
      );
    });
  }
});

test("without the webfont the app starts all the same, in the phone's fonts", async () => {
  held.server.missing.add(`/${served('fonts/DejaVuSans-latin.woff2')}`);
  await onPage(portrait, async (page, result) => {
    assert.deepEqual(result, { state: 'ready', failure: null });
    assert.deepEqual(await page.evaluate(() => [KestrelmarkPage.fontsLoaded, KestrelmarkPage.firstFrameMs > 0]), [
      false,
      true,
    ]);
  }).finally(() => held.server.missing.clear());
});

test('the wake lock is held while asked for, and let go', async () => {
  await onPage(portrait, async (page) => {
    const states = await page.evaluate(async () => {
      const held = await KestrelmarkPage.wakeLock.hold();
      const whileHeld = KestrelmarkPage.wakeLock.held();
      await KestrelmarkPage.wakeLock.release();
      return [held, whileHeld, KestrelmarkPage.wakeLock.held()];
    });
    assert.deepEqual(states, [true, true, false]);
  });
});

test('the first tap asks for fullscreen, once', async () => {
  await onPage(portrait, async (page) => {
    await page.evaluate(() => {
      window.fullscreenAsks = 0;
      const real = document.documentElement.requestFullscreen.bind(document.documentElement);
      document.documentElement.requestFullscreen = (o) => {
        ++window.fullscreenAsks;
        return real(o);
      };
    });
    await page.touchscreen.tap(200, 400);
    await page.touchscreen.tap(200, 400);
    assert.deepEqual(await page.evaluate(() => [window.fullscreenAsks, !!document.fullscreenElement]), [1, true]);
  });
});
