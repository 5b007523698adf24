// The browser app as a table's scorer, through a real broker: the join link that
// scripts/broker.sh prints sets a phone's page up (and leaves no password in the address bar or
// the history), the page publishes its match over MQTT on WebSockets with the mark as on the
// desktop, a refused login says so, and a page that was hidden sends what waited once it is
// shown again. Needs the browser build (scripts/web.sh).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import {
  appState,
  launch,
  phonePage,
  served,
  serveSite,
  settled,
  site,
  tapElement,
  waitForApp,
} from '../../tools/index.mjs';
import { startBroker, temporaryFolder, testCertificates } from './lib/processes.mjs';
import { tableReader } from './lib/app.mjs';
import { joinLinks, openPhone } from './lib/phone.mjs';
import { stateSchemaValid, schemaErrors } from './lib/schemas.mjs';

const VENUE = 'club';

let server;
let browser;
let broker;
let links;

before(async () => {
  if (!existsSync(join(site, served('live.js'))))
    throw new Error(`no browser build at ${site}: run scripts/web.sh first`);
  server = await serveSite();
  browser = await launch();
  broker = await startBroker([], ['--venue', VENUE, '--tables', '3', '--site', server.url]);
  links = joinLinks(broker.output());
});

after(async () => {
  await browser?.close();
  await server?.close();
  await broker?.stop();
});

const phoneAt = (t, link, options) => openPhone(t, browser, link, options);

const markIs = (page, text, ms = 10000) => waitForApp(page, (s) => s.liveMark === text, ms, `the mark "${text}"`);

test('a join link sets the page up and leaves no password in the address bar or the history', async (t) => {
  const link = links[`${VENUE}/table-1`];
  assert.match(
    link,
    /^http:\/\/127\.0\.0\.1:\d+\/#live=ws%3A%2F%2Ftable-1%40127\.0\.0\.1%3A\d+%2Fclub%2Ftable-1&password=[A-Za-z0-9]{24,}$/
  );
  const password = /password=(\w+)/.exec(link)[1];
  const { page } = await phoneAt(t, link);
  const seen = await page.evaluate(() => ({
    href: location.href,
    live: KestrelmarkPage.live,
    setup: JSON.parse(localStorage.getItem('kestrelmark.live')),
  }));
  assert.ok(!seen.href.includes(password) && !seen.href.includes('#'), seen.href);
  // Every entry of the tab's history, as the browser keeps it.
  const cdp = await page.createCDPSession();
  const { entries } = await cdp.send('Page.getNavigationHistory');
  assert.ok(entries.length >= 2);
  for (const entry of entries) assert.ok(!entry.url.includes(password) && !entry.url.includes('#live'), entry.url);
  assert.equal(seen.live, 'set');
  assert.equal(seen.setup.password, password);
  await markIs(page, 'live: connected');
  // Once set up, the feed's script is stored for use without a network too.
  await page.waitForFunction(
    async (live) => {
      for (const name of await caches.keys()) if (await (await caches.open(name)).match(live)) return true;
      return false;
    },
    { timeout: 15000 },
    served('live.js')
  );
});

test("the phone publishes its match through the broker, with its status and the desktop's mark", async (t) => {
  const reader = await tableReader(broker.url, VENUE, 'table-2');
  t.after(() => reader.close());
  const { page } = await phoneAt(t, links[`${VENUE}/table-2`]);
  await markIs(page, 'live: connected');
  const first = await reader.until((m) => m.kind === 'state');
  assert.deepEqual(
    [first.sides[0].name, first.sides[1].name, first.sides[0].score, first.setCount],
    ['ANN', 'BOB', 0, 3]
  );
  // The status topic's last level is the device's own id for the table.
  const status = await reader.until((m) => m.message.status !== undefined);
  assert.deepEqual([status.v, status.status, status.client], [2, 'online', 'kestrelmark/0.1']);
  for (let i = 0; i < 3; i++) await tapElement(page, 'team1Add');
  const after = await reader.until((m) => m.kind === 'state' && m.message.sides[0].score === 3);
  await reader.until((m) => m.kind === 'events' && m.message.kind === 'point' && m.message.score[0] === 3);
  const states = reader.states().filter(Boolean);
  for (const state of states) assert.ok(stateSchemaValid(state), schemaErrors(stateSchemaValid));
  const seqs = states.map((s) => s.seq);
  assert.deepEqual(
    seqs,
    [...seqs].sort((a, b) => a - b),
    'seq only rises'
  );
  assert.ok(after.seq > first.seq);
  const points = reader.events().filter((e) => e?.kind === 'point');
  assert.deepEqual(
    points.map((e) => e.score),
    [
      [1, 0],
      [2, 0],
      [3, 0],
    ]
  );
  const log = await page.evaluate(() => KestrelmarkPage.log.join('\n'));
  assert.match(log, /live: connected to ws:\/\/table-2@127\.0\.0\.1:\d+ as club\/table-2/);
  assert.ok(!log.includes(/password=(\w+)/.exec(links[`${VENUE}/table-2`])[1]), 'the log holds the password');
});

test('a wrong password is said on the mark, and scoring goes on', async (t) => {
  const link = links[`${VENUE}/table-3`].replace(/password=\w+/, 'password=wrong');
  const { page } = await phoneAt(t, link);
  await waitForApp(page, (s) => /refused the login: Not authorized \(reason code 135\)/.test(s.liveMark), 10000);
  const state = await appState(page);
  assert.match(state.liveMark, /^live: the broker at ws:\/\/table-3@127\.0\.0\.1:\d+ refused the login/);
  await tapElement(page, 'team2Add');
  await waitForApp(page, (s) => s.store.TeamBScore === 1, 5000, 'the point scored');
});

test('a page hidden while the broker was away sends what waited once it is shown again', async (t) => {
  const link = links[`${VENUE}/table-3`];
  const reader = await tableReader(broker.url, VENUE, 'table-3');
  t.after(() => reader.close());
  const { page, context } = await phoneAt(t, link, { keepalive: 5 });
  await markIs(page, 'live: connected');
  await reader.until((m) => m.kind === 'state');

  // The broker goes; the mark turns within three keep-alive periods.
  await reader.close();
  await broker.stop({ keep: true });
  await markIs(page, 'live: reconnecting', 15000);
  await tapElement(page, 'team2Add');
  await tapElement(page, 'team2Add');

  // Hidden: another tab in front. The broker comes back, and the hidden page leaves it alone.
  const other = await context.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: 5000 });
  broker = await startBroker([], ['--venue', VENUE, '--tables', '3', '--site', server.url], {
    dir: broker.dir,
    port: broker.port,
    wsPort: broker.wsPort,
  });
  const back = await tableReader(broker.url, VENUE, 'table-3');
  t.after(() => back.close());
  await new Promise((done) => setTimeout(done, 4000));
  assert.ok(!back.states().some((s) => s?.sides[1].score === 2), 'a hidden page published');

  // Shown again: at once.
  const shownAt = Date.now();
  await page.bringToFront();
  const state = await back.until((m) => m.kind === 'state' && m.message.sides[1].score === 2, 5000);
  assert.ok(Date.now() - shownAt < 3000, `it took ${Date.now() - shownAt} ms`);
  assert.ok(stateSchemaValid(state), schemaErrors(stateSchemaValid));
  await markIs(page, 'live: connected');
});

test('what the broker did not take before the tab was closed is sent when the page is opened again', async (t) => {
  const link = links[`${VENUE}/table-1`];
  const { page, context } = await phoneAt(t, link);
  await markIs(page, 'live: connected');
  const scored = (await appState(page)).store.TeamBScore ?? 0;
  await broker.stop({ keep: true });
  await markIs(page, 'live: reconnecting', 15000);
  await tapElement(page, 'team2Add');
  await tapElement(page, 'team2Add');
  await waitForApp(page, (s) => s.store.TeamBScore === scored + 2, 5000, 'the points scored');
  // The frame's commit has written the outbox; the tab goes as a phone's browser drops it.
  await page.close();

  broker = await startBroker([], ['--venue', VENUE, '--tables', '3', '--site', server.url], {
    dir: broker.dir,
    port: broker.port,
    wsPort: broker.wsPort,
  });
  const reader = await tableReader(broker.url, VENUE, 'table-1');
  t.after(() => reader.close());
  // The same site again, its setup kept: no join link this time.
  const again = await phonePage(context);
  await again.goto(server.url);
  assert.equal((await settled(again)).state, 'ready', again.messages.join('\n'));
  const points = await Promise.all(
    [1, 2].map((n) =>
      reader.until((m) => m.kind === 'events' && m.message.kind === 'point' && m.message.score[1] === scored + n)
    )
  );
  for (const point of points) assert.equal(point.v, 2);
  const state = await reader.until((m) => m.kind === 'state' && m.message.sides[1].score === scored + 2);
  assert.ok(stateSchemaValid(state), schemaErrors(stateSchemaValid));
  assert.match(state.client, /^kestrelmark\//);
});

test('a join link the app cannot use is said in the log, and the page scores without live scores', async (t) => {
  const cases = [
    [
      'an mqtt:// address',
      'mqtt://t1@127.0.0.1:1883/club/table-1',
      /the join link's address must be ws\[s\]:\/\/USER@HOST\[:PORT\]\/VENUE\/TABLE;/,
    ],
    ['no account', `ws://127.0.0.1:${broker.wsPort}/club/table-1`, /names no scorer account/],
    ['a table with "+"', `ws://t1@127.0.0.1:${broker.wsPort}/club/t%2B1`, /the table "t\+1" contains "\+"/],
    ['no table', `ws://t1@127.0.0.1:${broker.wsPort}/club`, /names a venue but no table/],
  ];
  for (const [name, address, line] of cases) {
    await t.test(name, async (t) => {
      const link = `${server.url}#live=${encodeURIComponent(address)}&password=secret-${name.length}`;
      const { page } = await phoneAt(t, link);
      await tapElement(page, 'team1Add');
      const state = await waitForApp(page, (s) => s.store.TeamAScore === 1, 5000, 'the point scored');
      assert.equal(state.liveMark, '');
      const log = await page.evaluate(() => KestrelmarkPage.log.filter((l) => l.startsWith('live: ')));
      assert.equal(log.length, 1, log.join('\n'));
      assert.match(log[0], line);
      assert.match(log[0], /^live: the join link's address .*; scoring goes on without live scores$/);
      assert.ok(!log[0].includes(`secret-${name.length}`), 'the log holds the password');
    });
  }
});

test('a page served over https refuses a ws:// broker on its mark, and scores on', async (t) => {
  // The site over https with the tests' own certificate, which this browser is told to accept.
  const folder = temporaryFolder('https');
  t.after(() => folder.remove());
  const { cert, key } = await testCertificates(folder.dir);
  const secure = await serveSite(site, { tls: { cert, key } });
  t.after(() => secure.close());
  const trusting = await launch({ acceptInsecureCerts: true });
  t.after(() => trusting.close());
  const { page } = await openPhone(t, trusting, links[`${VENUE}/table-1`].replace(server.url, secure.url));
  await waitForApp(
    page,
    (s) => /this page came over https, which can only open wss:\/\/ connections/.test(s.liveMark),
    10000,
    'the refusal on the mark'
  );
  assert.match((await appState(page)).liveMark, /^live: cannot publish to ws:\/\/table-1@127\.0\.0\.1:\d+: /);
  await tapElement(page, 'team1Add');
  await waitForApp(page, (s) => s.store.TeamAScore === 1, 5000, 'the point scored');
});
