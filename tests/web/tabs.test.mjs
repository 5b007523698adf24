// Two tabs of one browser, with Web Locks and without them (a page over plain http): one keeps
// the score, the other says so and takes over with one tap, the tab that loses the claim writes
// nothing more, and no tab's match is lost.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { closeAdvert, tapElement, tapThrough, waitForApp, waitForElement, waitForScene } from '../../tools/index.mjs';
import { browserAndServer, openTab, playAMatch, startAMatch, stored, waitForArchive, withContext } from './support.mjs';

const held = browserAndServer();

// What the page says about the tabs: the claim's state and the words over the page.
const claimShown = (page) =>
  page.evaluate(() => {
    const box = document.getElementById('claim');
    return {
      state: KestrelmarkPage.claim ? KestrelmarkPage.claim.state : 'none',
      shown: !!box && !box.hidden,
      text: box ? box.textContent : '',
    };
  });

async function takeOver(page) {
  await page.bringToFront();
  await page.tap('#claim button');
  await page.waitForFunction(() => KestrelmarkPage.state === 'ready' && KestrelmarkPage.claim.state === 'held', {
    timeout: 10000,
  });
}

// Without Web Locks, as on a page served over plain http from another host than localhost.
const withoutLocks = (page) =>
  page.evaluateOnNewDocument(() => {
    Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined, configurable: true });
  });

for (const [how, prepare] of [
  ['with Web Locks', undefined],
  ['without Web Locks', withoutLocks],
]) {
  test(`two tabs ${how}: one keeps the score, the other says so and takes over with one tap, and neither tab's match is lost`, async () => {
    await withContext(held, async (context) => {
      const first = await openTab(held, context, { prepare });
      const second = await openTab(held, context, { prepare });
      const waiting = await claimShown(second);
      if (waiting.state !== 'none') {
        assert.equal(waiting.state, 'elsewhere');
        assert.equal(waiting.shown, true);
        assert.match(waiting.text, /another tab/);
        assert.equal(await second.evaluate(() => KestrelmarkPage.state), 'waiting');
      }
      await playAMatch(first, 'ann', 'bob');
      assert.equal((await waitForArchive(first, 1)).length, 1, "the first tab's match is archived");
      // A second match in the first tab, one point in, when the second tab takes over.
      await first.bringToFront();
      await tapElement(first, 'resultOKBtn');
      await tapThrough(first, ['mainMenuBtnOnFinal', 'confirmationYesBtn']);
      await startAMatch(first, 'eve', 'fay');

      if (waiting.state !== 'none') await takeOver(second);
      const stopped = await claimShown(first);
      if (stopped.state !== 'none') {
        assert.equal(stopped.state, 'lost');
        assert.equal(stopped.shown, true);
        assert.match(stopped.text, /another tab/i);
      }
      await second.bringToFront();
      await waitForScene(second, 'MainMenu', 12000);
      await closeAdvert(second);
      if (waiting.state !== 'none') {
        // The tab that took over read the store as the other tab left it: its match to resume.
        const offer = await waitForElement(second, 'resumeMatch');
        assert.match(offer.elements.resumeMatch.text, /EVE 0 - 0 FAY, 1 : 0/);
      }
      await playAMatch(second, 'cat', 'dan');
      const matches = await waitForArchive(second, 2);
      assert.equal(matches.length, 2, `both tabs' matches are archived: ${matches.join('\n')}`);
      assert.ok(matches.some((m) => m.includes('ANN')) && matches.some((m) => m.includes('CAT')));

      // The tab that lost the claim writes nothing more, whatever its app does in memory.
      const before = await stored(second);
      await first.bringToFront();
      await first.evaluate(() => {
        for (let i = 0; i < 3; ++i) {
          KestrelmarkPage.module.ccall('kestrelmark_key', null, ['string', 'number'], ['Left', 1]);
          KestrelmarkPage.module.ccall('kestrelmark_key', null, ['string', 'number'], ['Left', 0]);
        }
      });
      await waitForApp(first, (s) => s.elements.team1ScoreText?.text !== '1', 3000, 'a point in memory');
      await new Promise((done) => setTimeout(done, 1500));
      assert.deepEqual(await stored(second), before);
    });
  });

  test(`two tabs ${how}: the waiting tab starts by itself once the scoring tab is closed`, async () => {
    await withContext(held, async (context) => {
      const first = await openTab(held, context, { prepare });
      const second = await openTab(held, context, { prepare });
      assert.equal((await claimShown(second)).state, 'elsewhere');
      await first.close();
      await second.bringToFront();
      await second.waitForFunction(() => KestrelmarkPage.state === 'ready', { timeout: 10000 });
      const started = await claimShown(second);
      assert.equal(started.state, 'held');
      assert.equal(started.shown, false);
      await waitForScene(second, 'MainMenu', 10000);
    });
  });
}
