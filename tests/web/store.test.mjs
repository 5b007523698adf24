// The browser's store: its layout (a newer one is left alone, layout 1 comes up in layout 2),
// damaged texts kept aside, the newest three, and the storage notice, which covers no control in
// either layout, says the matches are not kept, can be dismissed and goes when storage works again.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  appState,
  closeAdvert,
  landscape,
  portrait,
  settled,
  setUpSingles,
  tapElement,
  tapThrough,
  typeNames,
  waitForApp,
  waitForScene,
} from '../../tools/index.mjs';
import { browserAndServer, openTab, playAMatch, startAMatch, stored, waitForArchive, withContext } from './support.mjs';

const held = browserAndServer();

test('a store in a newer layout than this build knows is left alone: the app runs in memory and says so', async () => {
  await withContext(held, async (context) => {
    const seed = (page) =>
      page.evaluateOnNewDocument(() => {
        if (sessionStorage.getItem('seeded')) return;
        sessionStorage.setItem('seeded', '1');
        localStorage.setItem('kestrelmark.layout', '3');
        localStorage.setItem('kestrelmark.shelves', '{"what": "a later build keeps"}');
      });
    const page = await openTab(held, context, { prepare: seed });
    const before = await stored(page);
    await startAMatch(page, 'ann', 'bob');
    assert.deepEqual(await stored(page), before, 'nothing is written into a newer layout');
    const said = await page.evaluate(() => ({
      notice: document.getElementById('storage-notice').textContent,
      log: KestrelmarkPage.log.join('\n'),
    }));
    assert.match(said.notice, /newer version/);
    assert.match(said.log, /Scores are not being saved: .*written by a newer version/);
  });
});

test('a store of layout 1 comes up whole in layout 2, and the keys of layout 1 stay as they were', async () => {
  await withContext(held, async (context) => {
    const page = await openTab(held, context);
    await playAMatch(page, 'ann', 'bob');
    await waitForArchive(page, 1);
    // The same store written as layout 1 wrote it: the settings as one text, a shelf a key.
    const layout2 = await stored(page);
    const layout1 = await page.evaluate(() => {
      const settings = {},
        shelves = {};
      for (const key of Object.keys(localStorage)) {
        const value = localStorage.getItem(key);
        let m;
        if ((m = /^kestrelmark\.setting\.(.*)$/.exec(key))) settings[m[1]] = JSON.parse(value);
        else if ((m = /^kestrelmark\.counter\.(.*)$/.exec(key)))
          (shelves[m[1]] ??= { counter: 0, entries: {} }).counter = Number(value);
        else if ((m = /^kestrelmark\.entry\.(.*)\.(\d+)$/.exec(key)))
          (shelves[m[1]] ??= { counter: 0, entries: {} }).entries[m[2]] = value;
        if (key.startsWith('kestrelmark.')) localStorage.removeItem(key);
      }
      localStorage.setItem('kestrelmark.settings', JSON.stringify(settings));
      for (const [shelf, content] of Object.entries(shelves))
        localStorage.setItem('kestrelmark.lasting.' + shelf, JSON.stringify(content));
      const out = {};
      for (const key of Object.keys(localStorage)) out[key] = localStorage.getItem(key);
      return out;
    });
    assert.ok(layout1['kestrelmark.lasting.archive'], JSON.stringify(layout2));
    await page.goto(held.server.url + '?scene=MainMenu');
    await settled(page);
    await waitForScene(page, 'MainMenu', 10000);
    const after = await stored(page);
    assert.equal(after['kestrelmark.layout'], '2');
    for (const [key, value] of Object.entries(layout1)) assert.equal(after[key], value, `layout 1's ${key} is kept`);
    for (const [key, value] of Object.entries(layout2))
      if (/^kestrelmark\.(entry|counter)\./.test(key)) assert.equal(after[key], value, `${key} came through`);
    assert.equal((await appState(page)).store.Team1Name, 'ANN');
    await closeAdvert(page);
    await tapElement(page, 'openMatches');
    await waitForApp(
      page,
      (s) => Object.values(s.elements).some((e) => /ANN/.test(e.text || '') && /BOB/.test(e.text || '')),
      5000,
      'the archived match on the MATCHES page'
    );
  });
});

test('each damaged text is kept aside under a name of its own, the newest three', async () => {
  await withContext(held, async (context) => {
    // One damage before each of four starts: the settings of layout 1, a setting, a shelf's
    // counter and a setting again.
    const damages = [
      ['kestrelmark.settings', '{"Team1Name": "ANN", broken'],
      ['kestrelmark.setting.Team1Name', 'not a value 2'],
      ['kestrelmark.counter.archive', 'not a counter 3'],
      ['kestrelmark.setting.Team2Name', 'not a value 4'],
    ];
    const page = await openTab(held, context, {
      path: '?scene=MainMenu',
      prepare: (p) =>
        p.evaluateOnNewDocument((all) => {
          const n = Number(sessionStorage.getItem('starts') || 0);
          sessionStorage.setItem('starts', String(n + 1));
          if (n < all.length) localStorage.setItem(all[n][0], all[n][1]);
        }, damages),
    });
    for (let start = 1; start < damages.length; ++start) {
      await page.reload();
      await settled(page);
    }
    const storage = await stored(page);
    const copies = Object.keys(storage).filter((k) => k.includes('damaged'));
    assert.deepEqual(
      copies.map((k) => storage[k]).sort(),
      damages
        .slice(1)
        .map((d) => d[1])
        .sort(),
      JSON.stringify(storage, null, 1)
    );
    for (const [key, text] of damages.slice(1)) {
      const copy = copies.find((k) => storage[k] === text);
      assert.ok(copy.endsWith(key), `the copy of ${key} is named after it: ${copy}`);
      assert.equal(storage[key], undefined, `${key} itself is gone`);
    }
    const log = (await page.evaluate(() => KestrelmarkPage.log)).join('\n');
    assert.match(log, /not readable .*moved aside to kestrelmark\.damaged\.\d+\.kestrelmark\.setting\.Team2Name/);
  });
});

// Storage that refuses every write while `window.storageFull` is true, as a full one does.
const fillable = (page) =>
  page.evaluateOnNewDocument(() => {
    const setItem = Storage.prototype.setItem;
    window.storageFull = true;
    Storage.prototype.setItem = function (key, value) {
      if (window.storageFull) throw new DOMException('no room', 'QuotaExceededError');
      return setItem.call(this, key, value);
    };
  });

// Whether two rects [x, y, w, h] (CSS pixels) overlap.
const overlap = (a, b) => a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];

// The page's notice and the app's strip along the scene's bottom edge (32 of the scene's
// units, on a canvas as high as the phone's shape makes it), in CSS pixels, as the page shows
// them now.
async function notices(page) {
  const box = await page.evaluate(() => {
    const notice = document.getElementById('storage-notice');
    const r = notice.getBoundingClientRect();
    return { hidden: notice.hidden, text: notice.textContent, rect: [r.left, r.top, r.width, r.height] };
  });
  const state = await appState(page);
  const [x, y, w, h] = state.view.cssCanvas;
  const strip = (32 * h) / state.elements[state.scene].canvas[3];
  return { ...box, strip: [x, y + h - strip, w, strip], state };
}

function assertNothingCovered(shown, where) {
  for (const [name, e] of Object.entries(shown.state.elements)) {
    if (!e.catchesTaps || !['button', 'textInput'].includes(e.kind)) continue;
    if (!shown.hidden) assert.ok(!overlap(e.css, shown.rect), `${where}: the notice covers ${name}`);
    assert.ok(!overlap(e.css, shown.strip), `${where}: the app's strip covers ${name}`);
  }
}

for (const [holding, viewport] of [
  ['upright', portrait],
  ['turned', landscape],
]) {
  test(`held ${holding}, with storage full the notice covers no control, says the matches are not kept, can be dismissed and goes when storage works`, async () => {
    await withContext(held, async (context) => {
      const page = await openTab(held, context, { viewport, prepare: fillable });
      await waitForScene(page, 'MainMenu', 12000);
      await closeAdvert(page);
      let shown = await notices(page);
      assert.equal(shown.hidden, false, 'the notice is shown');
      assertNothingCovered(shown, 'the names page');
      await typeNames(page, 'ann', 'bob');
      // READY and the menu's pages by real taps, then both sides' +1.
      await tapThrough(page, setUpSingles);
      await waitForScene(page, 'GamePlay', 5000);
      assertNothingCovered(await notices(page), 'the scoreboard');
      await tapElement(page, 'team1Add');
      await waitForApp(page, (s) => s.elements.team1ScoreText?.text === '1', 3000, 'side 1 scores');
      await tapElement(page, 'team2Add');
      await waitForApp(page, (s) => s.elements.team2ScoreText?.text === '1', 3000, 'side 2 scores');
      assert.match(shown.text, /matches/);
      assert.doesNotMatch(shown.text, /settings/);

      // Room again: the notice goes, and the app's strip with it.
      await page.evaluate(() => {
        window.storageFull = false;
      });
      await page.waitForFunction(() => document.getElementById('storage-notice').hidden, { timeout: 5000 });
      await page.waitForFunction(() => KestrelmarkPage.log.some((l) => /Scores are being saved again/.test(l)), {
        timeout: 5000,
      });
      assert.equal((await stored(page))['kestrelmark.setting.TeamBScore'] !== undefined, true);
      shown = await notices(page);
      const view = await page.evaluate(() => KestrelmarkPage.view);
      assert.deepEqual([view.cssWidth, view.cssHeight], [viewport.width, viewport.height]);

      // Full again: said again; dismissed, it goes, and the canvas has the whole window back.
      await page.evaluate(() => {
        window.storageFull = true;
      });
      await tapElement(page, 'team1Add');
      await page.waitForFunction(() => !document.getElementById('storage-notice').hidden, { timeout: 5000 });
      await page.tap('#storage-notice button');
      await page.waitForFunction(() => document.getElementById('storage-notice').hidden, { timeout: 5000 });
      const canvas = await page.evaluate(() => {
        const r = KestrelmarkPage.canvas.getBoundingClientRect();
        return [r.width, r.height];
      });
      assert.deepEqual(canvas, [viewport.width, viewport.height]);
    });
  });
}
