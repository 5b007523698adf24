// The app in headless Chromium at a phone's size, driven by touch taps as a finger drives it:
// the splash to the menu, names typed through the page's input, a match set up and scored,
// the pressed look, the back button, the store through a reload and a killed tab, a match
// resumed after its tab was killed, the share's
// download with its focus notices, links in a new tab, the one-tap prompts, sound after the
// first touch, quitting, and the wake lock over the scoreboard.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  advertOutOfTheWay,
  appState,
  centreOf,
  closeAdvert,
  landscape,
  nextFrames,
  phonePage,
  portrait,
  settled,
  setUpSingles,
  tapElement,
  tapThrough,
  typeNames,
  waitForApp,
  waitForElement,
  waitForScene,
} from '../../tools/index.mjs';
import { browserAndServer, temporaryFolder } from './support.mjs';

const held = browserAndServer();

// Opens the page (at `path`, such as '?scene=MainMenu') in a browser context of its own, waits
// until the app has started, and runs `body` on it.
async function withApp(viewport, path, body, { prepare, context: given } = {}) {
  const context = given || (await held.browser.createBrowserContext());
  try {
    const page = await phonePage(context, viewport);
    // Fullscreen has a test of its own; here it would only resize the page under the taps.
    await page.evaluateOnNewDocument(() => {
      Element.prototype.requestFullscreen = undefined;
    });
    if (prepare) await prepare(page, context);
    await page.goto(held.server.url + path);
    const result = await settled(page);
    assert.equal(result.state, 'ready', JSON.stringify(result) + '\n' + page.messages.join('\n'));
    await body(page, context);
  } finally {
    if (!given) await context.close();
  }
}

for (const [held, viewport] of [
  ['upright', portrait],
  ['turned', landscape],
]) {
  test(`held ${held}: the splash leads to the menu`, async () => {
    await withApp(viewport, '', async (page) => {
      assert.equal((await appState(page)).scene, 'Splash');
      const menu = await waitForScene(page, 'MainMenu', 12000);
      assert.ok(menu.elements.nameScreen, 'the names page is shown');
      assert.deepEqual(
        page.messages.filter((m) => /^(error|pageerror)/.test(m)),
        []
      );
    });
  });
}

test("names are typed through the page's input over the field, which follows the field and goes with Enter", async () => {
  await withApp(portrait, '?scene=MainMenu', async (page) => {
    await tapElement(page, 'editText1');
    const field = await page.evaluate(() => {
      const input = document.activeElement,
        box = input.getBoundingClientRect();
      return {
        id: input.id,
        box: [box.left, box.top, box.width, box.height],
        autocorrect: input.getAttribute('autocorrect'),
        autocapitalize: input.getAttribute('autocapitalize'),
        spellcheck: input.getAttribute('spellcheck'),
      };
    });
    const state = await waitForApp(page, (s) => s.focusedInput === 'editText1');
    assert.equal(field.id, 'text-input');
    assert.deepEqual([field.autocorrect, field.autocapitalize, field.spellcheck], ['off', 'off', 'false']);
    field.box.forEach((v, i) =>
      assert.ok(Math.abs(v - state.elements.editText1.css[i]) <= 1, `${field.box} over ${state.elements.editText1.css}`)
    );
    await page.keyboard.type('Ann');
    await waitForApp(page, (s) => s.elements.editText1.text === 'ANN', 3000, 'Ann typed, kept in upper case');
    assert.equal(await page.evaluate(() => document.activeElement.value), 'ANN', 'the input shows what the field kept');
    // A composed character (an input method's) lands once composed.
    const cdp = await page.createCDPSession();
    await cdp.send('Input.imeSetComposition', { text: 'é', selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.insertText', { text: 'é' });
    await waitForApp(page, (s) => s.elements.editText1.text === 'ANNÉ', 3000, 'the composed é');
    // The next field takes the input; Enter lets go of it.
    await tapElement(page, 'editText2');
    await waitForApp(page, (s) => s.focusedInput === 'editText2');
    await page.keyboard.type('Bob');
    await page.keyboard.press('Enter');
    const done = await waitForApp(
      page,
      (s) => s.focusedInput === '' && s.elements.editText2.text === 'BOB',
      3000,
      'Enter'
    );
    assert.equal(done.elements.editText1.text, 'ANNÉ');
    assert.equal(await page.evaluate(() => document.getElementById('text-input').hidden), true);
  });
});

test('a match is set up and scored by touch taps, with the screen kept awake on the scoreboard', async () => {
  await withApp(landscape, '?scene=MainMenu', async (page) => {
    await typeNames(page, 'ann', 'bob');
    await tapThrough(page, setUpSingles);
    await waitForScene(page, 'GamePlay', 5000);
    for (const side of ['team1Add', 'team1Add', 'team2Add', 'team1Add']) {
      await tapElement(page, side);
      await new Promise((done) => setTimeout(done, 350));
    }
    const board = await waitForApp(
      page,
      (s) => s.elements.team1ScoreText?.text === '3' && s.elements.team2ScoreText?.text === '1',
      3000,
      'the score 3 : 1'
    );
    assert.equal(board.elements.team1Name.text, 'ANN');
    assert.equal(await page.evaluate(() => KestrelmarkPage.wakeLock.held()), true);
    assert.equal(board.store.Team1Name, 'ANN');
  });
});

test('a press shows the button pressed in the very next animation frame, and a press that slides off taps nothing', async () => {
  await withApp(portrait, '?scene=MainMenu', async (page) => {
    const at = await centreOf(page, 'OnReadyClick');
    const colour = () =>
      page.evaluate(({ x, y }) => {
        const k = KestrelmarkPage.view.pixelRatio;
        return Array.from(KestrelmarkPage.readPixels(Math.round(x * k), Math.round(y * k) - 20, 1, 1).data.slice(0, 3));
      }, at);
    await nextFrames(page, 2);
    const before = await colour();
    const cdp = await page.createCDPSession();
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: at.x, y: at.y }] });
    await nextFrames(page, 1);
    const pressed = await colour();
    // The held button's background at 78 % of each channel.
    pressed.forEach((v, i) => assert.ok(Math.abs(v - Math.round(before[i] * 0.78)) <= 2, `${pressed} after ${before}`));
    // Slid off and let go elsewhere: the look goes, and nothing is tapped.
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: 4, y: 4 }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await nextFrames(page, 2);
    assert.deepEqual(await colour(), before);
    await new Promise((done) => setTimeout(done, 500));
    assert.ok((await appState(page)).elements.nameScreen, 'still on the names page');
  });
});

test("the clock's seconds go on a small layer over the canvas, and a read of the screen shows them as a whole drawing does", async () => {
  await withApp(landscape, '?scene=MainMenu', async (page) => {
    await typeNames(page, 'ann', 'bob');
    await tapThrough(page, setUpSingles);
    await waitForScene(page, 'GamePlay', 5000);
    await tapThrough(page, ['team1Add']);
    // The second clock second drawn alone lays the layer over the seconds.
    await page.waitForFunction(
      () => !!document.getElementById('screen-layer') && !document.getElementById('screen-layer').hidden,
      {
        timeout: 6000,
      }
    );
    const state = await appState(page);
    const layer = await page.$eval('#screen-layer', (c) => {
      const box = c.getBoundingClientRect();
      return { pixels: c.width * c.height, css: [box.left, box.top, box.width, box.height] };
    });
    const [w, h] = state.view.pixels;
    assert.ok(layer.pixels * 32 <= w * h, `the layer is ${layer.pixels} pixels of ${w * h}`);
    const [x, y, lw, lh] = state.elements.secLabel.css;
    const [lx, ly, llw, llh] = layer.css;
    // The seconds' text is what changes: the layer lies inside the label's box.
    assert.ok(
      lx >= x - 1 && ly >= y - 1 && lx + llw <= x + lw + 1 && ly + llh <= y + lh + 1,
      `${layer.css} in ${[x, y, lw, lh]}`
    );
    // Within one second: the screen as read, then the screen drawn whole, are the same picture.
    for (let attempt = 0; ; ++attempt) {
      const second = (await appState(page)).elements.secLabel.text;
      await waitForApp(page, (s) => s.elements.secLabel.text !== second, 3000, 'the next second');
      const seen = await page.evaluate(async () => {
        const read = () =>
          KestrelmarkPage.readPixels(0, 0, KestrelmarkPage.canvas.width, KestrelmarkPage.canvas.height).data;
        const at = () => KestrelmarkPage.appState();
        const before = at();
        const shown = read();
        KestrelmarkPage.module._kestrelmark_fonts_changed();
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        const after = at();
        const whole = read();
        let differ = 0;
        for (let i = 0; i < shown.length; ++i) if (shown[i] !== whole[i]) ++differ;
        return {
          differ,
          wholeDrawn: after.wholeDraws > before.wholeDraws,
          seconds: [before.elements.secLabel.text, after.elements.secLabel.text],
          layerHidden: document.getElementById('screen-layer').hidden,
        };
      });
      if (seen.seconds[0] !== seen.seconds[1] && attempt < 3) continue;
      assert.deepEqual(seen, {
        differ: 0,
        wholeDrawn: true,
        seconds: [seen.seconds[0], seen.seconds[0]],
        layerHidden: true,
      });
      break;
    }
  });
});

test("the browser's back button steps back through the menu's pages, and quitting leaves a closing screen", async () => {
  await withApp(portrait, '?scene=MainMenu', async (page) => {
    await tapThrough(page, ['OnReadyClick']);
    await waitForElement(page, 'matchScreen');
    await page.goBack();
    await waitForElement(page, 'nameScreen', 3000);
    // The app's history entry is back in place: the next back is the back key again.
    await new Promise((done) => setTimeout(done, 1100)); // the menu takes a back a second at most
    await page.goBack();
    await waitForElement(page, 'confirmationScreen', 3000);
    await tapThrough(page, ['confirmationYesClick']);
    await page.waitForFunction(() => KestrelmarkPage.closed && !document.getElementById('closed').hidden, {
      timeout: 3000,
    });
    assert.equal(await page.evaluate(() => KestrelmarkPage.canvas.hidden), true);
    assert.ok(page.url().startsWith(held.server.url), 'still on the page');
  });
});

test('Escape is the back key on a keyboard', async () => {
  await withApp(landscape, '?scene=MainMenu', async (page) => {
    await tapThrough(page, ['OnReadyClick']);
    await waitForElement(page, 'matchScreen');
    await page.keyboard.press('Escape');
    await waitForElement(page, 'nameScreen', 3000);
  });
});

// A gamepad the page can read: its buttons are flipped from the test.
function fakeGamepad() {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
  const pad = { index: 0, id: 'test pad', connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0] };
  navigator.getGamepads = () => [pad];
  window.testPad = pad;
}

test("keys, a clicker's PageUp and PageDown and a gamepad's buttons score by the desktop's key names", async () => {
  await withApp(
    landscape,
    '?scene=MainMenu',
    async (page) => {
      await typeNames(page, 'ann', 'bob');
      await tapThrough(page, setUpSingles);
      await waitForScene(page, 'GamePlay', 5000);
      const score = (one, two) =>
        waitForApp(
          page,
          (s) => s.elements.team1ScoreText?.text === one && s.elements.team2ScoreText?.text === two,
          3000,
          `${one} : ${two}`
        );
      // Side 1 plays on the left, side 2 on the right.
      for (const [key, one, two] of [
        ['ArrowLeft', '1', '0'],
        ['PageDown', '1', '1'],
        ['PageUp', '2', '1'],
        ['ArrowRight', '2', '2'],
        ['Backspace', '2', '1'],
        ['Delete', '1', '1'],
      ]) {
        await page.keyboard.press(key);
        await score(one, two);
      }
      // A held key is one point.
      await page.keyboard.down('ArrowLeft');
      await page.keyboard.down('ArrowLeft');
      await page.keyboard.up('ArrowLeft');
      await score('2', '1');
      // The right shoulder, then the B button. The page reads the gamepad once it is woken: here by
      // a key it has no name for, as a phone hands it a gamepad's button.
      await page.evaluate(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Unidentified' })));
      for (const [button, one, two] of [
        [5, '2', '2'],
        [1, '2', '1'],
      ]) {
        await page.evaluate((b) => {
          testPad.buttons[b].pressed = true;
        }, button);
        await score(one, two);
        await page.evaluate((b) => {
          testPad.buttons[b].pressed = false;
        }, button);
        await nextFrames(page, 2);
      }
      // A typed ? shows the keys' help.
      await page.keyboard.type('?');
      await waitForElement(page, 'keyHelp', 3000);
      // The page remembers that a gamepad was read here: the next start listens at once.
      assert.equal(await page.evaluate(() => localStorage.getItem('kestrelmark.gamepad')), '1');
    },
    { prepare: (page) => page.evaluateOnNewDocument(fakeGamepad) }
  );
});

// The types of the listeners on the page's window.
async function windowListeners(page) {
  const cdp = await page.createCDPSession();
  const { result } = await cdp.send('Runtime.evaluate', { expression: 'window' });
  const { listeners } = await cdp.send('DOMDebugger.getEventListeners', { objectId: result.objectId });
  await cdp.detach();
  return listeners.map((l) => l.type);
}

test('the page listens for a gamepad only once one is likely, as the keys help says', async (t) => {
  const cases = [
    {
      name: 'a key the page has no name for, as a phone hands it a gamepad button',
      wake: (page) => page.evaluate(() => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Unidentified' }))),
    },
    { name: 'F1, which shows the keys help', wake: (page) => page.keyboard.press('F1') },
    { name: 'a typed ?, which shows it too', wake: (page) => page.keyboard.type('?') },
    {
      name: 'a gamepad read on this site before',
      prepare: (page) =>
        page.evaluateOnNewDocument(() => {
          try {
            localStorage.setItem('kestrelmark.gamepad', '1');
          } catch {
            // a document of no origin
          }
        }),
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await withApp(
        portrait,
        '?scene=GamePlay',
        async (page) => {
          if (c.wake) {
            // Keys a keyboard has, and taps, wake nothing.
            await page.keyboard.press('ArrowLeft');
            await page.keyboard.press('Shift');
            await page.keyboard.type('a');
            assert.ok(!(await windowListeners(page)).includes('gamepadconnected'), 'listens before the sign');
            await c.wake(page);
          }
          assert.ok((await windowListeners(page)).includes('gamepadconnected'), 'does not listen after the sign');
        },
        { prepare: c.prepare }
      );
    });
  }
});

// Kills the tab's renderer outright, as a phone discards a tab.
async function killTheTab(page) {
  const cdp = await page.createCDPSession();
  const crashed = new Promise((done) => page.once('error', done));
  cdp.send('Page.crash').catch(() => {}); // never answered: the renderer is gone
  await crashed;
}

test('the store survives a reload and a killed tab', async () => {
  const context = await held.browser.createBrowserContext();
  try {
    await withApp(
      landscape,
      '?scene=MainMenu',
      async (page) => {
        await typeNames(page, 'zoë', 'bob');
        await tapThrough(page, setUpSingles);
        await waitForScene(page, 'GamePlay', 5000);
        // Reloaded on the scoreboard (as the editor opens a scene, without the splash's reset).
        await page.goto(held.server.url + '?scene=GamePlay');
        await settled(page);
        assert.equal((await waitForElement(page, 'team1Name')).elements.team1Name.text, 'ZOË');
        // The tab's renderer killed outright: a new tab finds the store as it was.
        await killTheTab(page);
      },
      { context }
    );
    await withApp(
      landscape,
      '?scene=GamePlay',
      async (page) => {
        const state = await waitForElement(page, 'team1Name');
        assert.equal(state.elements.team1Name.text, 'ZOË');
        assert.equal(state.store.Team2Name, 'BOB');
      },
      { context }
    );
  } finally {
    await context.close();
  }
});

test('a match whose tab was killed mid-set comes back: the splash resets the record, then RESUME MATCH on the first page', async () => {
  const context = await held.browser.createBrowserContext();
  try {
    await withApp(
      landscape,
      '?scene=MainMenu',
      async (page) => {
        await typeNames(page, 'ann', 'bob');
        await tapThrough(page, setUpSingles);
        await waitForScene(page, 'GamePlay', 5000);
        for (const side of ['team1Add', 'team2Add', 'team1Add']) {
          await tapElement(page, side);
          await new Promise((done) => setTimeout(done, 350));
        }
        await waitForApp(
          page,
          (s) => s.elements.team1ScoreText?.text === '2' && s.elements.team2ScoreText?.text === '1',
          3000,
          'the score 2 : 1'
        );
        await killTheTab(page);
      },
      { context }
    );
    // From the splash, which resets the match record: the board comes back from the lasting store.
    await withApp(
      landscape,
      '',
      async (page) => {
        await waitForScene(page, 'MainMenu', 12000);
        await closeAdvert(page);
        const offer = await waitForElement(page, 'resumeMatch');
        assert.match(offer.elements.resumeMatch.text, /\nANN 0 - 0 BOB, 2 : 1$/); // a one-set match names no set
        await tapElement(page, 'resumeMatch');
        await waitForScene(page, 'GamePlay', 5000);
        const board = await waitForApp(
          page,
          (s) => s.elements.team1ScoreText?.text === '2' && s.elements.team2ScoreText?.text === '1',
          3000,
          'the score 2 : 1 again'
        );
        assert.equal(board.elements.team1Name.text, 'ANN');
        assert.equal(board.store.Team2Name, 'BOB');
      },
      { context }
    );
  } finally {
    await context.close();
  }
});

// The page may use the clipboard, and its downloads go to `folder`.
async function allowDownloads(page, context, folder) {
  await context.overridePermissions(held.server.url, [
    'clipboard-read',
    'clipboard-write',
    'clipboard-sanitized-write',
  ]);
  const cdp = await held.browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {
    behavior: 'allow',
    downloadPath: folder,
    browserContextId: context.id,
    eventsEnabled: true,
  });
  await page.bringToFront();
}

test('a share without the Web Share API downloads the picture and copies the message, with focus notices round it', async () => {
  const downloads = temporaryFolder();
  await withApp(portrait, '?scene=MainMenu', async (page, context) => {
    await allowDownloads(page, context, downloads);
    await tapElement(page, 'shareClick');
    const done = await waitForApp(page, (s) => s.focusNotices.length >= 2, 5000, 'the share over');
    assert.deepEqual(done.focusNotices, [false, true]);
    const share = await page.evaluate(() => KestrelmarkPage.shares[0]);
    assert.equal(share.how, 'download');
    assert.equal(share.prompt, null);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), share.text);
    assert.match(share.text, /Download the app 'Kestrelmark'/);
    const file = join(downloads, 'Kestrelmark score.png');
    for (let i = 0; i < 50 && !existsSync(file); ++i) await new Promise((r) => setTimeout(r, 100));
    const png = readFileSync(file);
    assert.deepEqual([...png.subarray(1, 4)], [0x50, 0x4e, 0x47]);
    // The picture is the whole screen at its pixels.
    const [w, h] = done.view.pixels;
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [w, h]);
    assert.ok(readdirSync(downloads).length === 1);
    // The page says what it did.
    assert.equal(share.notice, 'Picture saved to your downloads, text copied');
    assert.equal(await page.$eval('#share-notice p', (p) => p.textContent), share.notice);
    assert.equal(await page.$eval('#share-notice', (e) => e.hidden), false);
  });
});

test("MATCHES' SHARE downloads the archive as matches.csv, a CSV", async () => {
  const downloads = temporaryFolder();
  const finished = {
    date: '22-12-2026',
    time: '14:05:09',
    type: 'singles',
    setCount: 1,
    points: 11,
    sides: [
      { name: 'ANN', sets: 1 },
      { name: 'BOB', sets: 0 },
    ],
    sets: [{ set: 1, score: [11, 7], seconds: 300, duration: '00 : 05 : 00', history: [' 1', ' -'] }],
    toss: null,
    winner: 1,
    result: 'ANN has own the match.',
  };
  await withApp(
    portrait,
    '?scene=MainMenu',
    async (page, context) => {
      await allowDownloads(page, context, downloads);
      await advertOutOfTheWay(page);
      await tapThrough(page, ['openMatches']);
      await waitForElement(page, 'shareMatches', 3000);
      await tapElement(page, 'shareMatches');
      await page.waitForFunction(() => KestrelmarkPage.shares?.[0]?.ended, { timeout: 5000 });
      const share = await page.evaluate(() => KestrelmarkPage.shares[0]);
      assert.deepEqual([share.how, share.name, share.type], ['download', 'matches.csv', 'text/csv']);
      assert.equal(share.notice, 'matches.csv saved to your downloads, text copied');
      const file = join(downloads, 'matches.csv');
      for (let i = 0; i < 50 && !existsSync(file); ++i) await new Promise((r) => setTimeout(r, 100));
      assert.match(readFileSync(file, 'utf8'), /ANN/);
    },
    {
      prepare: (page) =>
        page.evaluateOnNewDocument((entry) => {
          localStorage.setItem('kestrelmark.lasting.archive', JSON.stringify({ counter: 1, entries: { 1: entry } }));
        }, JSON.stringify(finished)),
    }
  );
});

test('where the clipboard or a new tab wants a fresh tap, a one-tap prompt asks for it', async () => {
  await withApp(portrait, '?scene=MainMenu', async (page) => {
    // A browser that refuses both, as one may a moment after the tap.
    await page.evaluate(() => {
      window.copied = [];
      const refuse = () => Promise.reject(new DOMException('no user gesture', 'NotAllowedError'));
      // A tap on the prompt is fresh for the one call it makes.
      let fresh = false;
      const use = () => {
        const was = fresh;
        fresh = false;
        return was;
      };
      navigator.clipboard.writeText = (text) => (use() ? (window.copied.push(text), Promise.resolve()) : refuse());
      window.open = (url) => (use() ? ((window.opened = url), { opener: window }) : null);
      document.getElementById('prompt').addEventListener(
        'click',
        () => {
          fresh = true;
        },
        true
      );
    });
    await tapElement(page, 'shareClick');
    await page.waitForFunction(() => !document.getElementById('prompt').hidden, { timeout: 5000 });
    assert.match(await page.$eval('#prompt p', (p) => p.textContent), /Copy the message/);
    assert.deepEqual((await appState(page)).focusNotices, [false], 'the share is not over while the prompt is up');
    await page.click('#prompt .go');
    await waitForApp(page, (s) => s.focusNotices.length === 2, 3000, 'the share over');
    assert.equal((await page.evaluate(() => window.copied)).length, 1);

    // The share's panel closes a moment after the app has its focus back.
    await new Promise((done) => setTimeout(done, 300));
    await closeAdvert(page);
    await tapElement(page, 'OnRateClick');
    await page.waitForFunction(() => !document.getElementById('prompt').hidden, { timeout: 5000 });
    assert.match(await page.$eval('#prompt p', (p) => p.textContent), /^Open .* in a new tab\?$/);
    await page.click('#prompt .go');
    assert.match(await page.evaluate(() => window.opened), /^https:\/\//);
    assert.equal(await page.evaluate(() => document.getElementById('prompt').hidden), true);
  });
});

test('a link opens in a new tab', async () => {
  await withApp(landscape, '?scene=MainMenu', async (page) => {
    const opened = held.browser.waitForTarget(
      (t) =>
        (t.opener() === page.target() && t.url() !== 'about:blank') ||
        (t.type() === 'page' && /play\.google|store/.test(t.url())),
      { timeout: 5000 }
    );
    await tapElement(page, 'OnRateClick');
    const target = await opened;
    assert.match(target.url(), /^https?:\/\//);
    assert.equal((await page.evaluate(() => KestrelmarkPage.opened[0])).prompt, false);
  });
});

test('sound: the clips are made after the first frame, off the page where it can, ready before the menu, and the audio starts at the first touch', async (t) => {
  const cases = [
    { name: 'in a worker', made: 'worker' },
    {
      name: 'on the page, where there is no worker',
      made: 'page',
      prepare: (page) =>
        page.evaluateOnNewDocument(() => {
          delete window.Worker;
        }),
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await withApp(
        portrait,
        '',
        async (page) => {
          // The splash's taps need no sound; the menu's first does.
          await waitForScene(page, 'MainMenu', 15000);
          const audio = await page.evaluate(() => KestrelmarkPage.audio());
          assert.deepEqual(audio.made, [c.made, c.made, c.made, c.made]);
          assert.equal(audio.context, 'none', 'no audio before a touch');
          await page.touchscreen.tap(10, 10);
          await page.waitForFunction(() => KestrelmarkPage.audio().context === 'running', { timeout: 3000 });
          assert.deepEqual(await page.evaluate(() => KestrelmarkPage.audio().waiting), [], 'the music plays');
        },
        { prepare: c.prepare }
      );
    });
  }
});

test('with the network gone the menu says so, as it does on a phone', async () => {
  await withApp(portrait, '?scene=MainMenu', async (page) => {
    assert.equal((await appState(page)).elements.internetMenu, undefined);
    await page.setOfflineMode(true);
    await waitForElement(page, 'internetMenu', 3000);
    await page.setOfflineMode(false);
  });
});

// The size of a drawn element's text on the screen, in CSS pixels.
function textPixels(state, name) {
  const e = state.elements[name];
  return (e.fontSize * e.css[2]) / e.canvas[2];
}

function assertFingerSized(state, where) {
  const small = Object.entries(state.elements)
    .filter(([, e]) => (e.kind === 'button' || e.kind === 'input') && (e.css[2] < 48 || e.css[3] < 48))
    .map(([n, e]) => `${n} ${e.css[2]}x${e.css[3]}`);
  assert.deepEqual(small, [], `${where}: touch targets under 48 CSS pixels`);
}

// Phones of 360 and 412 CSS pixels across, each held upright and turned.
const phones = [
  [360, 800],
  [412, 915],
].flatMap(([w, h]) => [
  { ...portrait, width: w, height: h },
  { ...portrait, width: h, height: w },
]);

test('on a phone 360 or 412 wide held either way, every touch target of every page is at least 48 CSS pixels, and the score digits upright are as large as turned', async () => {
  const digits = {};
  for (const viewport of phones) {
    const where = `${viewport.width}x${viewport.height}`;
    const context = await held.browser.createBrowserContext();
    try {
      // From the splash, which sets the match record up as the app starts.
      await withApp(
        viewport,
        '',
        async (page) => {
          const menu = await waitForScene(page, 'MainMenu', 12000);
          assert.equal(menu.layout, viewport.width < viewport.height ? 'tall' : 'wide');
          assertFingerSized(menu, `${where}, the names page`);
          await typeNames(page, 'ann', 'bob');
          for (const name of setUpSingles) {
            await tapThrough(page, [name]);
            assertFingerSized(await appState(page), `${where}, after ${name}`);
          }
          const board = await waitForScene(page, 'GamePlay', 5000);
          assertFingerSized(board, `${where}, the scoreboard`);
          digits[where] = textPixels(board, 'team1ScoreText');
          await tapThrough(page, ['tOut1Team1']);
          assertFingerSized(
            await waitForApp(page, (s) => !!s.elements.timeOutEnd, 3000, `${where}, the time-out`),
            `${where}, a time-out`
          );
          await tapThrough(page, ['timeOutEnd']);
          await waitForApp(
            page,
            (s) => !s.elements.timeOutBanner && s.elements.team1Add.interactable,
            3000,
            `${where}, its end`
          );
          for (let point = 0; point < 11; ++point) await tapThrough(page, ['team1Add']);
          assertFingerSized(
            await waitForApp(page, (s) => !!s.elements.resultOKBtn, 3000, `${where}, the result panel`),
            `${where}, the result of a set`
          );
          await tapThrough(page, ['resultOKBtn']);
          assertFingerSized(
            await waitForApp(page, (s) => !!s.elements.shareBtnOnFinal, 5000, `${where}, the final result screen`),
            `${where}, the final result screen`
          );
        },
        { context }
      );
    } finally {
      await context.close();
    }
  }
  for (const [w, h] of [
    [360, 800],
    [412, 915],
  ]) {
    const upright = digits[`${w}x${h}`],
      turned = digits[`${h}x${w}`];
    assert.ok(upright >= turned, `${upright.toFixed(1)} px upright against ${turned.toFixed(1)} px turned`);
  }
});

test('turning the phone mid-match lays the board out again in place: the time-out, the clock and the score go on', async () => {
  await withApp(landscape, '?scene=MainMenu', async (page) => {
    await typeNames(page, 'ann', 'bob');
    await tapThrough(page, setUpSingles);
    await waitForScene(page, 'GamePlay', 5000);
    await tapThrough(page, ['team1Add', 'team1Add', 'tOut1Team1']);
    // The countdown shows from the time-out's first whole second on.
    const before = await waitForApp(
      page,
      (s) => s.elements.team1Add.interactable === false && s.elements.timeOutTeam1Txt.text !== '',
      3000,
      'the time-out'
    );
    await page.setViewport(portrait);
    await waitForApp(page, (s) => s.layout === 'tall', 3000, 'upright');
    // The idle board runs a frame a second, for its clock and the countdown.
    await new Promise((done) => setTimeout(done, 2200));
    const after = await appState(page);
    assert.equal(after.sceneLoads, before.sceneLoads, 'no scene was loaded again');
    assert.equal(after.elements.team1ScoreText.text, '2');
    assert.equal(after.elements.team1Add.interactable, false, 'the time-out still runs');
    assert.ok(
      Number(after.elements.timeOutTeam1Txt.text) < Number(before.elements.timeOutTeam1Txt.text),
      `the time-out's count went on: ${before.elements.timeOutTeam1Txt.text} then ${after.elements.timeOutTeam1Txt.text}`
    );
    assert.ok(after.time > before.time + 1);
    // The board fills the upright screen: side 2 is under side 1.
    assert.ok(after.elements.team2Name.css[1] > after.elements.team1Add.css[1]);
  });
});

// The advert's buttons take taps a moment after it comes up (a tap in that moment counts for
// nothing), and say so by being usable.
const advertTakesTaps = (s) => s.advertShown && s.elements.advertClose?.interactable === true;

test('the house advert closes by its button turned and upright, and turns with the phone', async () => {
  await withApp(landscape, '?scene=MainMenu', async (page) => {
    await waitForApp(page, advertTakesTaps, 10000, 'the advert');
    await tapElement(page, 'advertClose');
    await waitForApp(page, (s) => !s.advertShown, 3000, 'the advert closed');
    // The menu asks again on its next opening: the names page's back, then NO.
    await page.goBack();
    await waitForElement(page, 'confirmationScreen', 3000);
    await tapThrough(page, ['confirmationNoClick']);
    // The menu asks for an advert five seconds in; the house advert loads in a second and a half.
    await waitForApp(page, advertTakesTaps, 10000, 'the advert');
    await page.setViewport(portrait);
    const state = await waitForApp(page, (s) => s.layout === 'tall', 3000, 'upright');
    const [x, y, w, h] = state.elements.advertClose.css;
    assert.ok(w >= 48 && h >= 48, `${w}x${h}`);
    assert.ok(x >= 0 && y >= 0 && x + w <= portrait.width && y + h <= portrait.height);
    await tapElement(page, 'advertClose');
    await waitForApp(page, (s) => !s.advertShown, 3000, 'the advert closed');
  });
});

test('a name being typed as the advert comes up is kept; Enter closes the advert and the field keeps the keyboard', async () => {
  await withApp(portrait, '?scene=MainMenu', async (page) => {
    await tapElement(page, 'editText1');
    await page.keyboard.type('an');
    await waitForApp(page, (s) => s.advertShown, 10000, 'the advert');
    await page.keyboard.type('n');
    await waitForApp(page, (s) => s.elements.editText1.text === 'ANN', 3000, 'the typing under the advert');
    await page.keyboard.press('Enter');
    const closed = await waitForApp(page, (s) => !s.advertShown, 3000, 'the advert closed by Enter');
    assert.equal(closed.focusedInput, 'editText1');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'text-input');
    await page.keyboard.type('a');
    await waitForApp(page, (s) => s.elements.editText1.text === 'ANNA', 3000, 'the typing after it');
  });
});

test("a clicker's PageDown closes the advert as Escape does", async () => {
  await withApp(landscape, '?scene=MainMenu', async (page) => {
    await waitForApp(page, (s) => s.advertShown, 10000, 'the advert');
    await page.keyboard.press('PageDown');
    await waitForApp(page, (s) => !s.advertShown, 3000, 'the advert closed by PageDown');
  });
});

// The first tap asks for fullscreen, and the page may be laid out again (resized, or turned)
// before the frame that hears the tap: the tap still lands on what the finger was on.
test('a tap the page is laid out again under before its frame lands where the finger was', async () => {
  await withApp(landscape, '?scene=MainMenu', async (page) => {
    await closeAdvert(page);
    const at = await centreOf(page, 'openMatches');
    const state = await page.evaluate(({ x, y }) => {
      const canvas = KestrelmarkPage.canvas;
      const box = canvas.getBoundingClientRect();
      const pointer = (type) =>
        canvas.dispatchEvent(
          new PointerEvent(type, {
            pointerId: 7,
            pointerType: 'touch',
            isPrimary: true,
            bubbles: true,
            clientX: box.left + x,
            clientY: box.top + y,
          })
        );
      pointer('pointerdown');
      pointer('pointerup');
      // Within the same task, before any animation frame: the window turns upright.
      Object.defineProperty(window, 'innerWidth', { value: 412, configurable: true });
      Object.defineProperty(window, 'innerHeight', { value: 915, configurable: true });
      window.dispatchEvent(new Event('resize'));
      return KestrelmarkPage.appState();
    }, at);
    assert.equal(state.layout, 'tall', 'laid out upright before the tap was heard');
    await waitForApp(page, (s) => !!s.elements.matchesScreen, 3000, 'the MATCHES page the tap was on');
  });
});

test("the sound settings mute the music in the page's audio, which plays on unheard, and hold across a reload", async () => {
  await withApp(portrait, '?scene=MainMenu', async (page) => {
    await page.waitForFunction(() => KestrelmarkPage.audio().clips === 4, { timeout: 5000 });
    await closeAdvert(page);
    await tapThrough(page, ['soundToggle']);
    await waitForApp(page, (s) => s.elements.soundMusicToggle?.text === 'MUSIC: ON', 3000, 'the sound settings');
    // The music clip is the last of the synthesiser's; the first touch started its loop.
    await page.waitForFunction(() => KestrelmarkPage.audio().gains[3] > 0, { timeout: 3000 });
    await tapThrough(page, ['soundMusicToggle']);
    await waitForApp(page, (s) => s.elements.soundMusicToggle?.text === 'MUSIC: OFF', 3000, 'the music off');
    const muted = await page.evaluate(() => KestrelmarkPage.audio());
    assert.deepEqual(muted.sound, { effects: true, music: false });
    assert.equal(muted.gains[3], 0);
    assert.deepEqual(muted.waiting, [], 'the music plays on');
    await page.reload();
    await settled(page);
    await page.waitForFunction(() => KestrelmarkPage.audio && KestrelmarkPage.audio().sound.music === false, {
      timeout: 5000,
    });
  });
});

test("CALL ALOUD has the browser's speech synthesis say the umpire's call, the line the board shows, after each point", async () => {
  const prepare = (page) =>
    page.evaluateOnNewDocument(() => {
      // The page's own speech, its speak and cancel recorded (a headless browser has no voice).
      window.spoken = [];
      window.speechSynthesis.speak = (utterance) => window.spoken.push({ text: utterance.text, lang: utterance.lang });
      window.speechSynthesis.cancel = () => window.spoken.push({ cancel: true });
    });
  await withApp(
    landscape,
    '?scene=MainMenu',
    async (page) => {
      await typeNames(page, 'ann', 'bob');
      await tapThrough(page, setUpSingles);
      await waitForScene(page, 'GamePlay', 5000);
      await tapElement(page, 'team1Add');
      await waitForApp(page, (s) => s.elements.umpireCall?.text === 'ANN 1, BOB 0, ANN to serve', 3000, 'the call');
      assert.deepEqual(await page.evaluate(() => window.spoken), [], 'off until chosen');

      await tapThrough(page, ['soundToggle', 'callAloudToggle']);
      await waitForApp(page, (s) => s.elements.callAloudToggle?.text === 'CALL ALOUD: ON', 3000, 'the call aloud on');
      await tapThrough(page, ['soundSettingsClose', 'team1Add']);
      const board = await waitForApp(page, (s) => s.elements.team1ScoreText?.text === '2', 3000, 'the point');
      await page.waitForFunction(() => window.spoken.some((s) => s.text), { timeout: 3000 });
      const spoken = await page.evaluate(() => window.spoken);
      assert.deepEqual(spoken, [{ cancel: true }, { text: 'BOB 0, ANN 2, BOB to serve', lang: 'en' }]);
      assert.equal(board.elements.umpireCall.text, 'BOB 0, ANN 2, BOB to serve');
    },
    { prepare }
  );
});
