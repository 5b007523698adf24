// The board's lists and the organiser's tools in headless Chromium, through a real broker:
// NOW PLAYING, RESULTS (newest first) and their CSV download, and the ORGANISER view, whose
// password (the account scripts/broker.sh makes) clears a table or a day's results from every
// board and stays in the tab's session only.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import mqtt from 'mqtt';
import { launch, serve } from '../../tools/index.mjs';
import { startBroker, temporaryFolder } from './lib/processes.mjs';
import { boardSite, openBoard as openBoardPage, cardShows } from './lib/board.mjs';
import { singlesState, doublesState, finishedState, edited } from './lib/schemas.mjs';

const VENUE = 'club';
let broker;
let server;
let browser;
let scorer;
let organiserPassword;

const v2 = (state, match) => ({ ...state, v: 2, match, client: 'test/1' });
const at = (day, hours, minutes) => new Date(2026, 11, day, hours, minutes).getTime();

before(async () => {
  broker = await startBroker([
    ['desk', VENUE, 't1', 'pw'],
    ['desk', VENUE, 't2', 'pw'],
    ['desk', VENUE, 't3', 'pw'],
  ]);
  organiserPassword = readFileSync(join(broker.dir, 'broker/organiser.password'), 'utf8').trim();
  assert.match(broker.output(), new RegExp(`broker: organiser password: ${organiserPassword} `));
  server = await serve(boardSite);
  browser = await launch();
  scorer = await mqtt.connectAsync(broker.url, { username: 'desk', password: 'pw', protocolVersion: 5 });
  const publish = (topic, message) =>
    scorer.publishAsync(`kestrelmark/${VENUE}/${topic}`, JSON.stringify(message), { qos: 1, retain: true });
  const now = Date.now();
  await publish(
    't1/state',
    v2(
      edited(singlesState(), (m) => void (m.time = now)),
      'm-t1'
    )
  );
  // A scorer's status, which the organiser clears with the table.
  await publish('t1/status/s1', { v: 2, status: 'online', time: now, client: 'test/1' });
  await publish(
    't2/state',
    v2(
      edited(doublesState(), (m) => void (m.time = now)),
      'm-t2'
    )
  );
  await publish(
    't3/state',
    v2(
      edited(finishedState(), (m) => void (m.time = now)),
      'm-t3'
    )
  );
  const results = [
    ['t1', 'r-early', at(21, 18, 5), 'ANN', 'BOB'],
    ['t2', 'r-late', at(22, 20, 40), '=HYPERLINK("http://x")', 'Lee, Bo'],
    ['t3', 'r-middle', at(22, 19, 15), 'CHEN WEI', 'DORA'],
  ];
  for (const [table, id, time, a, b] of results) {
    await publish(
      `results/${table}/${id}`,
      v2(
        edited(finishedState(), (m) => {
          m.time = time;
          m.sides[0].name = a;
          m.sides[1].name = b;
        }),
        id
      )
    );
  }
});

after(async () => {
  await scorer?.endAsync(true);
  await browser?.close();
  await server?.close();
  await broker?.stop();
});

function openBoard(options) {
  return openBoardPage(browser, server.url, broker.wsUrl, VENUE, options);
}

const rows = (page, table) =>
  page.$$eval(`${table} tbody tr`, (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));

test('NOW PLAYING lists the tables whose match is on', async () => {
  const { page, errors } = await openBoard({ query: '&view=now' });
  await page.waitForFunction(() => document.querySelectorAll('#now-table tbody tr').length === 2, { timeout: 5000 });
  assert.deepEqual(await rows(page, '#now-table'), [
    ['t1', 'ANN', 'BOB', '1-1', '7-5', '3 of 5', ''],
    ['t2', 'ANN / CLARA', 'BOB', '0-0', '4-6', '1 of 3', 'time-out'],
  ]);
  assert.equal(await page.$eval('#view-live', (n) => n.hidden), true);
  assert.deepEqual(errors, []);
  await page.close();
});

test('RESULTS: newest first, with set scores and durations, and their CSV', async () => {
  const { page, errors } = await openBoard({ query: '&view=results' });
  await page.waitForFunction(() => document.querySelectorAll('#results-table tbody tr').length === 3, {
    timeout: 5000,
  });
  assert.deepEqual(await rows(page, '#results-table'), [
    ['2026-12-22 20:40', 't2', '=HYPERLINK("http://x")', 'Lee, Bo', '0-1', '10-12', '15:00'],
    ['2026-12-22 19:15', 't3', 'CHEN WEI', 'DORA', '0-1', '10-12', '15:00'],
    ['2026-12-21 18:05', 't1', 'ANN', 'BOB', '0-1', '10-12', '15:00'],
  ]);
  const folder = temporaryFolder('download');
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder.dir });
  await page.click('#results-csv');
  let files = [];
  for (let i = 0; i < 50 && !files.some((f) => f.endsWith('.csv')); i++) {
    await new Promise((done) => setTimeout(done, 100));
    files = readdirSync(folder.dir);
  }
  const name = files.find((f) => f.endsWith('.csv'));
  assert.match(name, /^results-club-\d{4}-\d\d-\d\d\.csv$/);
  assert.equal(
    readFileSync(join(folder.dir, name), 'utf8'),
    'finished,table,side 1,side 2,sets,set scores,duration\r\n' +
      `2026-12-22 20:40,t2,"'=HYPERLINK(""http://x"")","Lee, Bo",0-1,10-12,15:00\r\n` +
      '2026-12-22 19:15,t3,CHEN WEI,DORA,0-1,10-12,15:00\r\n' +
      '2026-12-21 18:05,t1,ANN,BOB,0-1,10-12,15:00\r\n'
  );
  folder.remove();
  assert.deepEqual(errors, []);
  await page.close();
});

test("the organiser clears a table and a day's results from every board, signed in for the tab's session only", async () => {
  const watcher = await openBoard();
  await cardShows(watcher.page, 't1', singlesState().seq);
  const { page, errors } = await openBoard({ query: '&view=organiser' });
  const note = () => page.$eval('#organiser-note', (n) => n.textContent);

  await page.type('#organiser-password', 'not the password');
  await page.click('#organiser-login button');
  await page.waitForFunction(() => /refused/.test(document.getElementById('organiser-note').textContent), {
    timeout: 5000,
  });
  assert.equal(await note(), 'The broker refused the organiser password.');

  await page.type('#organiser-password', organiserPassword);
  await page.click('#organiser-login button');
  await page.waitForSelector('#organiser-tools:not([hidden])', { timeout: 5000 });
  assert.equal(await page.$eval('#organiser-password', (n) => n.value), '');
  const buttons = () => page.$$eval('#organiser-tools button', (bs) => bs.map((b) => b.textContent));
  await page.waitForFunction(() => document.querySelectorAll('#organiser-days button').length === 2, {
    timeout: 5000,
  });
  assert.deepEqual(await buttons(), [
    'Clear t1',
    'Clear t2',
    'Clear t3',
    'Clear the results of 2026-12-22',
    'Clear the results of 2026-12-21',
    'Sign out',
  ]);

  // Kept for the tab's session: a reload signs in again; another tab is not signed in.
  await page.reload();
  await page.waitForSelector('#organiser-tools:not([hidden])', { timeout: 5000 });
  const other = await openBoard({ query: '&view=organiser' });
  assert.equal(await other.page.$eval('#organiser-tools', (n) => n.hidden), true);
  await other.page.close();

  await page.waitForFunction(() => document.querySelectorAll('#organiser-tables button').length === 3, {
    timeout: 5000,
  });
  // Clicked in the page, in one task: the lists are drawn again as messages come, and a handle
  // taken before may be of a button already replaced.
  const clickFirst = (list) => page.evaluate((selector) => document.querySelector(selector).click(), `${list} button`);
  await clickFirst('#organiser-tables');
  await page.waitForFunction(() => /cleared|refused/.test(document.getElementById('organiser-note').textContent), {
    timeout: 5000,
  });
  assert.equal(await note(), 't1 cleared');
  // A board in a tab behind draws nothing until it is shown (it draws in animation frames).
  await watcher.page.bringToFront();
  await watcher.page.waitForFunction(() => !document.querySelector('.card[data-table="t1"]'), { timeout: 5000 });
  await page.bringToFront();
  await clickFirst('#organiser-days');
  await page.waitForFunction(() => document.querySelectorAll('#organiser-days button').length === 1, {
    timeout: 5000,
  });
  await watcher.page.bringToFront();
  await watcher.page.click('#views [data-view="results"]');
  await watcher.page.waitForFunction(() => document.querySelectorAll('#results-table tbody tr').length === 1, {
    timeout: 5000,
  });
  assert.deepEqual(
    (await rows(watcher.page, '#results-table')).map((r) => r[1]),
    ['t1']
  );
  assert.deepEqual([...errors, ...watcher.errors], []);
  await watcher.page.close();
  await page.close();
});
