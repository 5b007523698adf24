// What a screen reader gets of the page: the mirror of the canvas in the accessibility tree (the
// buttons a tap reaches, by their captions, the fields, the names and scores as text), taps
// that still reach the canvas alone, activation by key that goes through the app's own hit
// test and latches, and the live region that says each point, the end of a set and of the match.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  advertOutOfTheWay,
  appState,
  closeAdvert,
  phonePage,
  portrait,
  settled,
  setUpSingles,
  tapElement,
  tapThrough,
  waitForApp,
  waitForScene,
} from '../../tools/index.mjs';
import { browserAndServer } from './support.mjs';

const held = browserAndServer();

// The page's accessibility tree, flattened: every node's role and name (and whether disabled).
async function tree(page) {
  const root = await page.accessibility.snapshot({ interestingOnly: true });
  const out = [];
  const walk = (node) => {
    out.push(node);
    for (const child of node.children || []) walk(child);
  };
  if (root) walk(root);
  return out;
}

const buttonsOf = (nodes) => nodes.filter((n) => n.role === 'button').map((n) => n.name);
const textsOf = (nodes) => nodes.filter((n) => n.role === 'StaticText' || n.role === 'text').map((n) => n.name);

// Counts how often each of `names` is among `list`.
function count(list, name) {
  return list.filter((n) => n === name).length;
}

async function withPage(path, body) {
  const context = await held.browser.createBrowserContext();
  try {
    const page = await phonePage(context, portrait);
    await page.evaluateOnNewDocument(() => {
      Element.prototype.requestFullscreen = undefined;
    });
    await page.goto(held.server.url + path);
    assert.equal((await settled(page)).state, 'ready');
    await body(page);
  } finally {
    await context.close();
  }
}

// Activates a button of the mirror as a keyboard does: focused, then Enter.
async function pressByKey(page, label) {
  const handle = await page.waitForFunction(
    (label) =>
      [...document.querySelectorAll('#mirror button')].find(
        (b) => b.getAttribute('aria-label') === label && b.getAttribute('aria-disabled') !== 'true'
      ),
    { timeout: 5000 },
    label
  );
  await handle.focus();
  await page.keyboard.press('Enter');
  await handle.dispose();
}

const liveText = (page) => page.$eval('#announcer', (e) => e.textContent);

// The scoreboard asks for an advert two seconds after a set's end and after the final screen
// opens: it comes, or not, and goes before the page is read.
async function afterTheAdvert(page) {
  await new Promise((done) => setTimeout(done, 2600));
  await closeAdvert(page);
}

test('the setup pages, the scoreboard, its result panel and the final screen are read as buttons and texts', async () => {
  // From the splash, which resets the match record as the app starts (the points a set is played to).
  await withPage('', async (page) => {
    await waitForScene(page, 'MainMenu', 12000);
    await advertOutOfTheWay(page);
    let nodes = await tree(page);
    for (const name of ['READY', 'MATCHES', 'SOUND', '★ RATE'])
      assert.ok(buttonsOf(nodes).includes(name), `${name} on the first page: ${buttonsOf(nodes)}`);
    assert.ok(
      nodes.some((n) => n.role === 'textbox' && n.name === 'PLAYER 1'),
      'the first name field'
    );
    assert.ok(textsOf(nodes).includes('PLAYERS'));
    // The mirror takes no pointer: a tap reaches the canvas under it.
    assert.equal(
      await page.$eval('#mirror', (e) => getComputedStyle(e).pointerEvents),
      'none',
      'taps reach the canvas alone'
    );
    assert.equal(await page.$eval('#screen', (e) => getComputedStyle(e).touchAction), 'manipulation');
    assert.doesNotMatch(await page.$eval('meta[name=viewport]', (m) => m.content), /user-scalable=no/);

    await tapElement(page, 'editText1');
    await page.keyboard.type('ann');
    await tapElement(page, 'editText2');
    await page.keyboard.type('bob');
    await page.keyboard.press('Enter');
    await tapThrough(page, ['OnReadyClick']);
    await waitForApp(page, (s) => !!s.elements.matchScreen && !s.elements.nameScreen, 3000, 'the match page');
    nodes = await tree(page);
    for (const name of ['SINGLES', 'DOUBLES', '1', '3', '5', '7'])
      assert.ok(buttonsOf(nodes).includes(name), `${name} on the match page: ${buttonsOf(nodes)}`);
    assert.ok(!buttonsOf(nodes).includes('READY'), 'the page before is not read');

    await tapThrough(page, setUpSingles.slice(1));
    await waitForScene(page, 'GamePlay', 5000);
    await closeAdvert(page);
    await waitForApp(page, (s) => s.elements.team1Name?.text === 'ANN');
    nodes = await tree(page);
    const buttons = buttonsOf(nodes);
    assert.equal(count(buttons, '+1'), 2, `+1 of each side: ${buttons}`);
    assert.equal(count(buttons, '−1'), 2, `−1 of each side: ${buttons}`);
    assert.ok(
      nodes.filter((n) => n.role === 'button' && n.name === '−1').every((n) => n.disabled),
      'no point to take back yet'
    );
    assert.equal(count(buttons, 'TIME OUT'), 2);
    assert.ok(buttons.includes('MENU'));
    for (const text of ['ANN', 'BOB', '0']) assert.ok(textsOf(nodes).includes(text), `${text}: ${textsOf(nodes)}`);

    // A point by the keyboard on the mirror's +1: the app taps its own button, and says so.
    await pressByKey(page, '+1');
    await waitForApp(page, (s) => s.elements.team1ScoreText?.text === '1', 3000, 'the point');
    await page.waitForFunction(() => document.getElementById('announcer').textContent !== '', { timeout: 3000 });
    assert.equal(await liveText(page), 'ANN 1, BOB 0, ANN to serve');
    assert.equal(await page.$eval('#announcer', (e) => e.getAttribute('aria-live')), 'polite');
    nodes = await tree(page);
    assert.ok(textsOf(nodes).includes('ANN 1, BOB 0, ANN to serve'), 'in the accessibility tree too');
    assert.ok(
      nodes.filter((n) => n.role === 'button' && n.name === '−1').some((n) => !n.disabled),
      'the side with a point can take it back'
    );

    // The set's end: its result panel's OK and UNDO, and the board under it not read.
    for (let i = 0; i < 10; ++i) {
      await closeAdvert(page);
      await tapElement(page, 'team1Add');
      await new Promise((done) => setTimeout(done, 350));
    }
    await waitForApp(page, (s) => !!s.elements.resultUndoBtn, 3000, 'the result panel');
    await page.waitForFunction(() => /wins the match$/.test(document.getElementById('announcer').textContent), {
      timeout: 3000,
    });
    assert.equal(await liveText(page), 'ANN 11, BOB 0, ANN wins the match');
    await afterTheAdvert(page);
    nodes = await tree(page);
    assert.ok(buttonsOf(nodes).includes('OK'), `OK: ${buttonsOf(nodes)}`);
    assert.ok(buttonsOf(nodes).includes('UNDO'), `UNDO: ${buttonsOf(nodes)}`);
    assert.ok(!buttonsOf(nodes).includes('+1'), 'the board is under the panel');

    // UNDO by the keyboard: the set goes on.
    await pressByKey(page, 'UNDO');
    await waitForApp(page, (s) => !s.elements.resultUndoBtn && s.elements.team1ScoreText?.text === '10', 3000);
    await page.waitForFunction(
      () => document.getElementById('announcer').textContent === 'BOB 0, ANN 10, BOB to serve',
      {
        timeout: 3000,
      }
    );
    await closeAdvert(page);
    await tapElement(page, 'team1Add');
    await waitForApp(page, (s) => !!s.elements.resultOKBtn, 3000, 'the result panel again');
    await new Promise((done) => setTimeout(done, 400));
    await closeAdvert(page);
    await pressByKey(page, 'OK');
    await waitForApp(page, (s) => !!s.elements.finalResult, 3000, 'the final result screen');
    await afterTheAdvert(page);
    nodes = await tree(page);
    for (const name of ['MAIN MENU', 'SHARE'])
      assert.ok(buttonsOf(nodes).includes(name), `${name}: ${buttonsOf(nodes)}`);
    assert.ok(textsOf(nodes).includes('ANN has own the match.'));
    assert.equal((await appState(page)).store.ownTeamA, 1);
  });
});
