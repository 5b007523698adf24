// The board's page as a spectator sees it, for the tests that read it in headless Chromium.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { repo } from './schemas.mjs';

/** The built board, as spectators/build.mjs leaves it. */
export const boardSite = join(repo, 'spectators/dist');

/** Opens the board for `venue` on the page server at `pageUrl`, reading the broker at `wsUrl`. */
export async function openBoard(browser, pageUrl, wsUrl, venue, { width = 1280, height = 800, query = '' } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport({ width, height });
  await page.goto(`${pageUrl}?venue=${encodeURIComponent(venue)}&broker=${wsUrl}${query}`);
  await page.waitForSelector('#connection[data-state="connected"]', { timeout: 10000 });
  return { page, errors };
}

/** Waits until the card of `table` shows the state with `seq`. */
export function cardShows(page, table, seq) {
  return page.waitForFunction(
    (t, s) => [...document.querySelectorAll('.card')].some((c) => c.dataset.table === t && c.dataset.seq === String(s)),
    { timeout: 5000 },
    table,
    seq
  );
}

/** What the card of `table` shows, read from the page as a spectator would see it. */
export function readCard(page, table) {
  return page.evaluate((t) => {
    const card = [...document.querySelectorAll('.card')].find((c) => c.dataset.table === t);
    if (!card) return null;
    const text = (sel, root = card) => root.querySelector(sel).textContent;
    const shown = (node) => !node.hidden && getComputedStyle(node).display !== 'none';
    return {
      table: text('.table-name'),
      set: text('.set'),
      status: text('.status'),
      finished: card.classList.contains('finished'),
      stale: card.classList.contains('stale'),
      history: [...card.querySelectorAll('.history span')].map((s) => s.textContent),
      serveLine: shown(card.querySelector('.serve-line')) ? text('.serve-line') : '',
      sides: [...card.querySelectorAll('.side')].map((row) => ({
        name: text('.name', row),
        partner: shown(row.querySelector('.partner')) ? text('.partner', row) : null,
        sets: text('.sets', row),
        score: text('.score', row),
        serving: getComputedStyle(row.querySelector('.serve')).visibility === 'visible',
      })),
      elements: card.querySelectorAll('*').length,
    };
  }, table);
}

/** What a card must show for `state`. */
export function expectedCard(table, state) {
  const serveLine =
    state.type === 'doubles' && !state.over && state.serve ? `${state.serve.server} → ${state.serve.receiver}` : '';
  return {
    table,
    finished: state.over,
    history: state.sets.map((s) => `${s.score[0]}-${s.score[1]}`),
    serveLine,
    sides: state.sides.map((side, i) => ({
      name: side.name,
      partner: state.type === 'doubles' ? side.partner : null,
      sets: String(side.sets),
      score: String(side.score),
      serving: !state.over && state.serve?.side === i + 1,
    })),
  };
}

export async function assertCardShows(page, table, state) {
  await cardShows(page, table, state.seq);
  const card = await readCard(page, table);
  const { status, set, stale, elements, ...shown } = card;
  assert.deepEqual(shown, expectedCard(table, state), `seq ${state.seq}`);
  assert.match(
    set,
    state.over ? new RegExp(`best of ${state.setCount}$`) : new RegExp(`^set ${state.set} · best of ${state.setCount}$`)
  );
  return card;
}
