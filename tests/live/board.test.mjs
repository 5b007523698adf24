// The spectators' board in headless Chromium, fed through a real broker by the test publisher.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import mqtt from 'mqtt';
import { launch, serve } from '../../tools/index.mjs';
import { startBroker, serveBoard } from './lib/processes.mjs';
import { boardSite, openBoard as openBoardPage, assertCardShows, cardShows } from './lib/board.mjs';
import { singlesState, doublesState, finishedState, edited } from './lib/schemas.mjs';
import { Match, playedMatch, apply } from './match.mjs';
import { TablePublisher } from './publisher.mjs';

const VENUE = 'club';
const HOSTILE_TABLE = '<b>t9<i>&amp;';
const scorers = [
  ['scorer1', VENUE, 't1', 'pw1'],
  ['scorer2', VENUE, 't2', 'pw2'],
  ['scorer3', VENUE, HOSTILE_TABLE, 'pw3'],
  ['desk', VENUE, 'old', 'pw4'],
  ['desk', VENUE, 'done', 'pw4'],
  ...Array.from({ length: 12 }, (_, i) => ['desk', 'hall', `table-${i + 1}`, 'pw4']),
];

let broker;
let server;
let browser;
const clients = [];

async function scorer(user, password) {
  const client = await mqtt.connectAsync(broker.url, {
    username: user,
    password,
    protocolVersion: 5,
    reconnectPeriod: 0,
  });
  clients.push(client);
  return client;
}

function openBoard(venue, options) {
  return openBoardPage(browser, server.url, broker.wsUrl, venue, options);
}

before(async () => {
  if (!existsSync(join(boardSite, 'board.js'))) {
    throw new Error('the board is not built: run tests/live/run.sh (or npm run build in spectators/)');
  }
  // Packets as large as the board's own limit and more reach it, so that the board's refusal is
  // what is tested (scripts/broker.sh refuses them by default).
  broker = await startBroker(scorers, ['--max-packet', '262144']);
  server = await serve(boardSite);
  browser = await launch();
});

after(async () => {
  await Promise.all(clients.map((c) => c.endAsync(true)));
  await browser?.close();
  await server?.close();
  await broker?.stop();
});

test('without a sound venue the page asks for one', async (t) => {
  const cases = [
    ['no venue', '', ''],
    ['a venue with "/"', '?venue=a%2Fb', 'The venue contains "/".'],
    ['a venue with "#"', '?venue=%23', 'The venue contains "#".'],
    [
      'a broker that is not a WebSocket',
      '?venue=club&broker=http://x',
      'The broker address must start with ws:// or wss://.',
    ],
  ];
  const page = await browser.newPage();
  for (const [name, query, error] of cases) {
    await t.test(name, async () => {
      await page.goto(`${server.url}${query}`);
      const form = await page.$eval('#setup', (f) => ({
        shown: !f.hidden,
        error: f.querySelector('#setup-error').textContent,
        connection: document.querySelector('#connection').textContent,
      }));
      assert.deepEqual(form, { shown: true, error, connection: '' });
    });
  }
  await page.close();
});

test("two tables' matches, state for state", async () => {
  const { page, errors } = await openBoard(VENUE);
  const tables = [
    {
      name: 't1',
      client: await scorer('scorer1', 'pw1'),
      type: 'singles',
      play: { seed: 4, setCount: 3, timeOutSide: 1 },
    },
    { name: 't2', client: await scorer('scorer2', 'pw2'), type: 'doubles', play: { seed: 9, setCount: 1, bias: 0.3 } },
  ];
  for (const t of tables) {
    t.match = new Match({
      type: t.type,
      setCount: t.play.setCount,
      now: Date.now(),
      names: t.type === 'doubles' ? ['KOFI', 'LENA'] : ['ANN', 'BOB'],
    });
    t.steps = playedMatch(t.play);
    t.publisher = new TablePublisher(t.client, VENUE, t.name, { seq: 100 });
    await assertCardShows(page, t.name, await t.publisher.publish(t.match));
  }
  let shown = 0;
  while (tables.some((t) => t.steps.length)) {
    for (const t of tables.filter((x) => x.steps.length)) {
      const events = apply(t.match, t.steps.shift(), Date.now());
      await assertCardShows(page, t.name, await t.publisher.publish(t.match, events));
      shown += 1;
    }
  }
  assert.ok(shown > 60, `only ${shown} states`);
  for (const t of tables) assert.ok(t.match.over);
  assert.deepEqual(await page.$$eval('.card', (cards) => cards.map((c) => c.dataset.table)), ['t1', 't2']);
  assert.deepEqual(errors, []);
  await page.close();
});

test('hostile messages on a table leave the board working and the other tables shown', async () => {
  const { page, errors } = await openBoard(VENUE);
  const good = new TablePublisher(await scorer('scorer1', 'pw1'), VENUE, 't1', { seq: 5000 });
  const hostileClient = await scorer('scorer3', 'pw3');
  const topic = `kestrelmark/${VENUE}/${HOSTILE_TABLE}/state`;
  const send = (payload) => hostileClient.publishAsync(topic, payload, { qos: 1, retain: true });
  const match = new Match({ now: Date.now() });
  await assertCardShows(page, 't1', await good.publish(match));

  const trap = '<img src=x onerror="window.pwned=1"><script>window.pwned=2</script>';
  const base = edited(singlesState(), (m) => {
    m.seq = 10;
    m.time = Date.now();
    m.sides[0].name = trap;
    m.serve = null;
  });
  await send(JSON.stringify(base));
  const first = await assertCardShows(page, HOSTILE_TABLE, base);
  assert.equal(first.table, HOSTILE_TABLE);
  const hostile = [
    ['bad JSON', '{"v":1,"seq":11,'],
    ['not JSON at all', 'hello'],
    ['invalid UTF-8', Buffer.from([0x7b, 0xc3, 0x28, 0x7d])],
    ['100 KB', JSON.stringify({ ...base, seq: 12, pad: 'x'.repeat(100 * 1024) })],
    ['deep nesting', '['.repeat(8000) + ']'.repeat(8000)],
    ['wrong types', JSON.stringify({ ...base, seq: 13, sides: 'two' })],
    [
      'a score as text',
      JSON.stringify(
        edited(base, (m) => {
          m.seq = 14;
          m.sides[1].score = '<b>9</b>';
        })
      ),
    ],
    ['unknown fields', JSON.stringify({ ...base, seq: 15, html: '<script>window.pwned=3</script>' })],
    ['__proto__', JSON.stringify(base).replace('{', '{"__proto__":{"over":true},"seq2":1,')],
    ['a number beyond integers', JSON.stringify(base).replace('"seq":10', '"seq":1e400')],
    ['JSON null', 'null'],
    [
      'a duplicate seq with other content',
      JSON.stringify(
        edited(base, (m) => {
          m.sides[0].score = 11;
        })
      ),
    ],
    [
      'an older seq',
      JSON.stringify(
        edited(base, (m) => {
          m.seq = 9;
          m.sides[0].score = 11;
        })
      ),
    ],
  ];
  for (const [, payload] of hostile) await send(payload);

  // The board still takes news from the other table, and from this one once it is sound again.
  match.point(1, Date.now());
  await assertCardShows(page, 't1', await good.publish(match));
  const after = edited(base, (m) => {
    m.seq = 20;
    m.sides[1].score = 6;
  });
  await send(JSON.stringify(after));
  const card = await assertCardShows(page, HOSTILE_TABLE, after);
  assert.equal(card.sides[0].name, trap);
  assert.equal(card.elements, first.elements, 'a message added elements to the card');
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  assert.equal(await page.$eval('#refused', (n) => n.textContent), `${hostile.length - 2} bad messages ignored`);
  assert.deepEqual(errors, []);

  // An empty retained message takes the table off the board.
  await send('');
  await page.waitForFunction(
    (t) => ![...document.querySelectorAll('.card')].some((c) => c.dataset.table === t),
    { timeout: 5000 },
    HOSTILE_TABLE
  );
  await page.close();
});

test('stale, timed-out and finished tables look so', async () => {
  const desk = await scorer('desk', 'pw4');
  const publish = (table, state) =>
    desk.publishAsync(`kestrelmark/${VENUE}/${table}/state`, JSON.stringify(state), { qos: 1, retain: true });
  const now = Date.now();
  const old = edited(singlesState(), (m) => {
    m.seq = 1;
    m.time = now - 10 * 60000;
  });
  const done = edited(finishedState(), (m) => {
    m.time = now - 5 * 60000;
  });
  await publish('old', old);
  await publish('done', done);
  const { page, errors } = await openBoard(VENUE);

  const stale = await assertCardShows(page, 'old', old);
  assert.equal(stale.stale, true);
  assert.equal(stale.status, 'no news for 10 min');
  const finished = await assertCardShows(page, 'done', done);
  assert.deepEqual([finished.stale, finished.status], [false, 'won by BOB 1-0']);
  const look = (table) =>
    page.evaluate((t) => {
      const card = [...document.querySelectorAll('.card')].find((c) => c.dataset.table === t);
      const style = getComputedStyle(card);
      return { opacity: Number(style.opacity), filter: style.filter, border: style.borderTopStyle };
    }, table);
  assert.ok((await look('done')).opacity < 0.7);
  assert.match((await look('done')).filter, /grayscale/);
  assert.equal((await look('old')).border, 'dashed');

  const timeOut = edited(doublesState(), (m) => {
    m.seq = 2;
    m.time = Date.now();
    m.timeOut.secondsLeft = 42;
  });
  await publish('old', timeOut);
  const running = await assertCardShows(page, 'old', timeOut);
  assert.equal(running.stale, false);
  assert.match(running.status, /^time-out ANN (4[0-2]) s$/);
  assert.equal((await look('old')).border, 'solid');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the board waits out a broker restart and goes on', async () => {
  const { page, errors } = await openBoard(VENUE);
  const state = edited(singlesState(), (m) => {
    m.seq = 900;
    m.time = Date.now();
  });
  await (
    await scorer('scorer2', 'pw2')
  ).publishAsync(`kestrelmark/${VENUE}/t2/state`, JSON.stringify(state), { qos: 1, retain: true });
  await cardShows(page, 't2', 900);
  await broker.stop({ keep: true });
  await page.waitForSelector('#connection:not([data-state="connected"])', { timeout: 10000 });
  broker = await startBroker(scorers, ['--max-packet', '262144'], {
    dir: broker.dir,
    port: broker.port,
    wsPort: broker.wsPort,
  });
  await page.waitForSelector('#connection[data-state="connected"]', { timeout: 15000 });
  const later = edited(state, (m) => {
    m.seq = 901;
    m.sides[0].score = 8;
  });
  await (
    await scorer('scorer2', 'pw2')
  ).publishAsync(`kestrelmark/${VENUE}/t2/state`, JSON.stringify(later), { qos: 1, retain: true });
  await assertCardShows(page, 't2', later);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a hall of twelve tables is readable on a TV and on a phone', async (t) => {
  const desk = await scorer('desk', 'pw4');
  const long = ['MAXIMILIANA VON ESCHENBAC', 'BARTHOLOMEW KOWALCZYKOWS'];
  for (let i = 1; i <= 12; i++) {
    const doubles = i % 3 === 0;
    const state = edited(doubles ? doublesState() : singlesState(), (m) => {
      m.time = Date.now();
      m.sides[0].name = i % 4 === 1 ? long[0] : `PLAYER ${i}A`;
      m.sides[1].name = i % 4 === 1 ? long[1] : `PLAYER ${i}B`;
      if (doubles) m.sides[1].partner = long[1];
      if (i === 12) Object.assign(m, finishedState(), { time: Date.now() });
    });
    await desk.publishAsync(`kestrelmark/hall/table-${i}/state`, JSON.stringify(state), { qos: 1, retain: true });
  }
  const shots = process.env.KESTRELMARK_SCREENSHOTS;
  if (shots) mkdirSync(shots, { recursive: true });
  const screens = [
    ['hall TV', 1920, 1080, { columns: 4, minScorePx: 40 }],
    ['phone', 412, 915, { columns: 1, minScorePx: 30 }],
  ];
  for (const [name, width, height, want] of screens) {
    await t.test(`${name} at ${width}x${height}`, async () => {
      const { page, errors } = await openBoard('hall', { width, height });
      await page.waitForFunction(() => document.querySelectorAll('.card').length === 12, { timeout: 5000 });
      const layout = await page.evaluate(() => {
        const cards = [...document.querySelectorAll('.card')];
        const clipped = [...document.querySelectorAll('.card .name, .card .partner, .card .score, .card .sets')]
          .filter((n) => n.scrollWidth > n.clientWidth + 1 || n.scrollHeight > n.clientHeight + 1)
          .map((n) => n.textContent);
        return {
          pageWidth: document.documentElement.scrollWidth,
          columns: new Set(cards.map((c) => Math.round(c.getBoundingClientRect().left))).size,
          order: cards.map((c) => c.dataset.table),
          bottom: Math.max(...cards.map((c) => c.getBoundingClientRect().bottom)),
          scorePx: parseFloat(getComputedStyle(document.querySelector('.score')).fontSize),
          clipped,
        };
      });
      assert.ok(layout.pageWidth <= width, `the page is ${layout.pageWidth} px wide`);
      assert.equal(layout.columns, want.columns);
      assert.deepEqual(
        layout.order,
        Array.from({ length: 12 }, (_, i) => `table-${i + 1}`)
      );
      assert.ok(layout.scorePx >= want.minScorePx, `scores are ${layout.scorePx} px`);
      assert.deepEqual(layout.clipped, []);
      if (want.columns > 1) assert.ok(layout.bottom <= height, `the cards reach ${layout.bottom} px`);
      if (shots) {
        await page.screenshot({
          path: join(shots, `board-${width}x${height}.png`),
          fullPage: want.columns === 1 ? false : true,
        });
      }
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

test("the organiser's server serves the built board and nothing beside it", async (t) => {
  const organiser = await serveBoard();
  t.after(() => organiser.stop());
  const cases = [
    ['the page', '', 200, 'text/html; charset=utf-8'],
    ['the script', 'board.js', 200, 'text/javascript; charset=utf-8'],
    ['the style', 'board.css', 200, 'text/css; charset=utf-8'],
    ['a file that is not there', 'nothing.js', 404],
    ['a file beside the built board', '..%2findex.html', 404],
  ];
  for (const [name, path, status, type] of cases) {
    await t.test(name, async () => {
      const response = await fetch(`${organiser.url}${path}`);
      await response.arrayBuffer();
      assert.equal(response.status, status);
      if (type) assert.equal(response.headers.get('content-type'), type);
    });
  }
});
