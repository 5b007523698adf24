// The app's site on a phone, set up as a table's scorer by a join link, for the tests that
// score from the browser (phone.test.mjs, hall.test.mjs).
import assert from 'node:assert/strict';
import { phonePage, settled } from '../../../tools/index.mjs';

// A singles best of three at its first point, as the setup pages leave the match record.
export const firstPoint = {
  Set: 3,
  noOfPoints: 11,
  CurrentSet: 1,
  match: 1,
  Team1Name: 'ANN',
  Team2Name: 'BOB',
  toss: 1,
  choiceSelected: 1,
  Originalserve: 1,
  serve: 1,
};

/** The join links a script printed ("PREFIX: join VENUE TABLE: LINK"), by "VENUE/TABLE". */
export function joinLinks(output, prefix = 'broker') {
  return Object.fromEntries(
    [...output.matchAll(new RegExp(`^${prefix}: join (.+) (\\S+): (\\S+)`, 'gm'))].map(([, venue, table, link]) => [
      `${venue}/${table}`,
      link,
    ])
  );
}

/**
 * A phone's page in a browser context of its own, its store holding a match at its first point,
 * opened at the join link `link` (with ?scene=GamePlay before its fragment) and started.
 */
export async function openPhone(t, browser, link, { keepalive } = {}) {
  const context = await browser.createBrowserContext();
  // A browser the test closed first took its contexts with it.
  t.after(() => browser.connected && context.close());
  const page = await phonePage(context);
  const [address, fragment] = link.split('#');
  // The site's origin first, to put the match into its store.
  await page.goto(new URL('manifest.webmanifest', address).href);
  await page.evaluate((record) => localStorage.setItem('kestrelmark.settings', JSON.stringify(record)), firstPoint);
  await page.goto(`${address}?scene=GamePlay#${fragment}${keepalive ? `&keepalive=${keepalive}` : ''}`);
  assert.equal((await settled(page)).state, 'ready', page.messages.join('\n'));
  return { page, context };
}
