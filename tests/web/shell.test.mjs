// The page in headless Chromium at a phone's size: it starts, lays the canvas out, has its font
// before the first frame, runs the app's scripts inside the page, and says clearly what went
// wrong when it cannot start.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {landscape, launch, nativeOutput, phonePage, portrait, root, serve, settled, temporaryFolder} from './support.mjs';

let browser, server;
before(async () => {
  browser = await launch();
  server = await serve();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Opens the page in a browser context of its own (no service worker or cache carries over),
// waits until it has started or failed, and runs `body` on it. `prepare` runs before the page loads.
async function onPage(viewport, body, prepare) {
  const context = await browser.createBrowserContext();
  try {
    const page = await phonePage(context, viewport);
    if (prepare) await prepare(page);
    await page.goto(server.url);
    const result = await settled(page);
    await body(page, result);
  } finally {
    await context.close();
  }
}

for (const [name, viewport] of [['upright', portrait], ['turned', landscape]]) {
  test(`the page starts on a phone held ${name}: letterboxed canvas at the screen's pixels, font before the first frame`, async () => {
    await onPage(viewport, async (page, result) => {
      assert.deepEqual(result, {state: 'ready', failure: null}, page.messages.join('\n'));
      const shown = await page.evaluate(() => {
        const box = KestrelmarkPage.canvas.getBoundingClientRect();
        return {box: {left: box.left, top: box.top, width: box.width, height: box.height},
                pixels: [KestrelmarkPage.canvas.width, KestrelmarkPage.canvas.height],
                fonts: KestrelmarkPage.fontsLoaded, firstFrameMs: KestrelmarkPage.firstFrameMs,
                regular: document.fonts.check('28px "Kestrelmark Sans"', 'Kestrelmark'),
                bold: document.fonts.check('bold 28px "Kestrelmark Sans"', 'Kestrelmark'),
                failureShown: !document.getElementById('failure').hidden};
      });
      // The largest 16:9 rectangle that fits, centred; its backing store at the pixel ratio.
      const scale = Math.min(viewport.width / 1280, viewport.height / 720);
      const width = Math.floor(1280 * scale), height = Math.floor(720 * scale);
      assert.deepEqual(shown.box, {left: Math.floor((viewport.width - width) / 2), top: Math.floor((viewport.height - height) / 2),
                                   width, height});
      assert.deepEqual(shown.pixels, [Math.round(width * 2.6), Math.round(height * 2.6)]);
      assert.equal(shown.fonts, true);
      assert.equal(shown.regular && shown.bold, true);
      assert.ok(shown.firstFrameMs > 0, 'no first frame');
      assert.equal(shown.failureShown, false);
      // The shell's frame is drawn: its middle holds the white of the title, not only the ground.
      const drawn = await page.evaluate(() => {
        const c = KestrelmarkPage.canvas;
        const data = c.getContext('2d').getImageData(0, Math.floor(c.height / 2) - 4, c.width, 8).data;
        let white = 0;
        for (let i = 0; i < data.length; i += 4) if (data[i] > 200 && data[i + 1] > 200 && data[i + 2] > 200) ++white;
        return white;
      });
      assert.ok(drawn > 50, `only ${drawn} white pixels in the middle of the first frame`);
    });
  });
}

test('turning the phone lays the canvas out again', async () => {
  await onPage(portrait, async (page) => {
    await page.setViewport(landscape);
    await page.waitForFunction(() => KestrelmarkPage.view.cssHeight === 412, {timeout: 5000});
    assert.deepEqual(await page.evaluate(() => [KestrelmarkPage.canvas.width, KestrelmarkPage.canvas.height]),
                     [Math.round(732 * 2.6), Math.round(412 * 2.6)]);
  });
});

test('the whole-app script run inside the page prints what the native driver prints', async () => {
  await onPage(portrait, async (page, result) => {
    assert.equal(result.state, 'ready', page.messages.join('\n'));
    const options = ['--date', '2026-12-22', '--cache', temporaryFolder()];
    const script = readFileSync(join(root, 'tests/app/whole-app.txt'), 'utf8');
    const inPage = await page.evaluate((s, o) => KestrelmarkPage.runScript(s, o), script, options);
    assert.equal(inPage.code, 0);
    assert.equal(inPage.output, nativeOutput([...options, '--script', join(root, 'tests/app/whole-app.txt')]));
  });
});

test('bad states get a message, never a blank page', async (t) => {
  const cases = [
    {name: 'no WebAssembly', prepare: (page) => page.evaluateOnNewDocument(() => { delete window.WebAssembly; }),
     title: 'This browser cannot run Kestrelmark', text: /needs WebAssembly/},
    {name: 'the wasm does not load', missing: '/kestrelmark-app.wasm',
     title: 'Kestrelmark could not start', text: /did not load .*Check the connection and reload/},
    {name: 'the module script does not load', missing: '/kestrelmark-app.js',
     title: 'Kestrelmark could not start', text: /kestrelmark-app\.js did not load/},
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      if (c.missing) server.missing.add(c.missing);
      await onPage(portrait, async (page, result) => {
        assert.equal(result.state, 'failed');
        const shown = await page.evaluate(() => {
          const box = document.getElementById('failure');
          return {hidden: box.hidden, title: box.querySelector('h1').textContent, text: box.querySelector('p').textContent,
                  canvasHidden: KestrelmarkPage.canvas.hidden, height: box.getBoundingClientRect().height};
        });
        assert.equal(shown.hidden, false);
        assert.ok(shown.height > 40, 'the message takes no room');
        assert.equal(shown.canvasHidden, true);
        assert.equal(shown.title, c.title);
        assert.match(shown.text, c.text);
      }, c.prepare).finally(() => server.missing.clear());
    });
  }
});

test('without the webfont the app starts all the same, in the phone\'s fonts', async () => {
  server.missing.add('/fonts/DejaVuSans-latin.woff2');
  await onPage(portrait, async (page, result) => {
    assert.deepEqual(result, {state: 'ready', failure: null});
    assert.deepEqual(await page.evaluate(() => [KestrelmarkPage.fontsLoaded, KestrelmarkPage.firstFrameMs > 0]), [false, true]);
  }).finally(() => server.missing.clear());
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
      document.documentElement.requestFullscreen = (o) => { ++window.fullscreenAsks; return real(o); };
    });
    await page.touchscreen.tap(200, 400);
    await page.touchscreen.tap(200, 400);
    assert.deepEqual(await page.evaluate(() => [window.fullscreenAsks, !!document.fullscreenElement]), [1, true]);
  });
});
