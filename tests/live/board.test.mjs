// The spectators' board in headless Chromium, fed through a real broker by the test publisher.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import mqtt from 'mqtt';
import { launch, serve } from '../../tools/index.mjs';
import { startBroker, serveBoard, temporaryFolder } from './lib/processes.mjs';
import { boardSite, openBoard as openBoardPage, assertCardShows, cardShows } from './lib/board.mjs';
import { singlesState, doublesState, finishedState, edited } from './lib/schemas.mjs';
import { compareTables } from '../../spectators/src/tables.js';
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
  ...Array.from({ length: 40 }, (_, i) => ['desk', 'tv', `table-${i + 1}`, 'pw4']),
  ['desk', 'quiet', 'gone', 'pw4'],
  ['desk', 'quiet', 'idle', 'pw4'],
  ['desk', 'quiet', 'done', 'pw4'],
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

test("the organiser's server serves the built board, the app's site under /app/, and nothing beside them", async (t) => {
  const app = temporaryFolder('app');
  t.after(() => app.remove());
  for (const [file, text] of [
    ['index.html', '<!doctype html>'],
    ['kestrelmark-app.wasm', '\0asm'],
    ['manifest.webmanifest', '{}'],
  ])
    writeFileSync(join(app.dir, file), text);
  const organiser = await serveBoard(['--app', app.dir]);
  t.after(() => organiser.stop());
  const cases = [
    ['the page', '', 200, 'text/html; charset=utf-8'],
    ['the script', 'board.js', 200, 'text/javascript; charset=utf-8'],
    ['the style', 'board.css', 200, 'text/css; charset=utf-8'],
    ['a file that is not there', 'nothing.js', 404],
    ['a file beside the built board', '..%2findex.html', 404],
    ["the app's page", 'app/', 200, 'text/html; charset=utf-8'],
    ["the app's module", 'app/kestrelmark-app.wasm', 200, 'application/wasm'],
    ["the app's manifest", 'app/manifest.webmanifest', 200, 'application/manifest+json'],
    ['the board, by way of the app', 'app/..%2fboard.js', 404],
    ['the app without its slash', 'app', 404],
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

test("the keep-alive works under the page's CSP: pings every 5 s for 20 s and no reconnect", async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // A worker the CSP refuses is said on the console; the page's missing icon is not ours.
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.location()?.url?.endsWith('/favicon.ico')) errors.push(m.text());
  });
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  let sockets = 0;
  let pings = 0;
  cdp.on('Network.webSocketCreated', () => {
    sockets += 1;
  });
  // PINGREQ is the two bytes C0 00, sent in a binary frame.
  cdp.on('Network.webSocketFrameSent', ({ response }) => {
    if (response.opcode === 2 && Buffer.from(response.payloadData, 'base64').equals(Buffer.from([0xc0, 0x00])))
      pings += 1;
  });
  await page.goto(`${server.url}?venue=${VENUE}&broker=${broker.wsUrl}&keepalive=5`);
  await page.waitForSelector('#connection[data-state="connected"]', { timeout: 10000 });
  const states = [];
  const watch = setInterval(async () => {
    states.push(await page.$eval('#connection', (n) => n.dataset.state).catch(() => 'gone'));
  }, 500);
  await new Promise((done) => setTimeout(done, 20000));
  clearInterval(watch);
  assert.ok(pings >= 3, `${pings} PINGREQs in 20 s`);
  assert.equal(sockets, 1, 'the board connected again');
  assert.deepEqual([...new Set(states)], ['connected']);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the TV view fits 1 to 32 tables on one 1920x1080 screen and takes pages in turn beyond', async (t) => {
  const desk = await scorer('desk', 'pw4');
  const long = ['MAXIMILIANA VON ESCHENBAC', 'BARTHOLOMEW KOWALCZYKOWS'];
  let published = 0;
  const publishUpTo = async (count) => {
    for (let i = published + 1; i <= count; i++) {
      const doubles = i % 3 === 0;
      const state = edited(doubles ? doublesState() : singlesState(), (m) => {
        m.time = Date.now();
        m.sides[0].name = i % 4 === 1 ? long[0] : `PLAYER ${i}A`;
        m.sides[1].name = i % 4 === 1 ? long[1] : `PLAYER ${i}B`;
        m.sides[1].score = 10;
        if (doubles) m.sides[1].partner = long[1];
      });
      await desk.publishAsync(`kestrelmark/tv/table-${i}/state`, JSON.stringify(state), { qos: 1, retain: true });
    }
    published = Math.max(published, count);
  };
  const measure = (page) =>
    page.evaluate(() => {
      const shown = [...document.querySelectorAll('.card')].filter((c) => !c.hidden);
      const canvas = document.createElement('canvas').getContext('2d');
      const digits = (node) => {
        const style = getComputedStyle(node);
        canvas.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
        const m = canvas.measureText('0123456789');
        return m.actualBoundingBoxAscent + m.actualBoundingBoxDescent;
      };
      const inside = (card) => {
        const box = card.getBoundingClientRect();
        return [...card.querySelectorAll('*')].every((n) => {
          const r = n.getBoundingClientRect();
          return r.height === 0 || (r.bottom <= box.bottom + 1 && r.right <= box.right + 1 && r.left >= box.left - 1);
        });
      };
      return {
        shown: shown.map((c) => c.dataset.table),
        pageHeight: document.documentElement.scrollHeight,
        pageWidth: document.documentElement.scrollWidth,
        lowest: Math.max(...shown.map((c) => c.getBoundingClientRect().bottom)),
        pointsPx: Math.min(...shown.map((c) => digits(c.querySelector('.score')))),
        cardsWhole: shown.every(inside),
        legends: shown.every((c) => c.querySelector('.legend-sets').textContent === 'sets'),
        clipped: shown
          .flatMap((c) => [...c.querySelectorAll('.name, .partner, .score, .sets')])
          .filter((n) => n.scrollWidth > n.clientWidth + 1 || n.scrollHeight > n.clientHeight + 1)
          .map((n) => n.textContent),
        note: document.getElementById('page').textContent,
      };
    });
  for (const count of [1, 2, 6, 12, 20, 32]) {
    await t.test(`${count} tables`, async () => {
      await publishUpTo(count);
      const { page, errors } = await openBoard('tv', { width: 1920, height: 1080 });
      await page.waitForFunction((n) => document.querySelectorAll('.card').length === n, { timeout: 5000 }, count);
      const seen = await measure(page);
      assert.equal(seen.shown.length, count);
      assert.ok(seen.pageHeight <= 1080 && seen.pageWidth <= 1920, `the page is ${seen.pageWidth}x${seen.pageHeight}`);
      assert.ok(seen.lowest <= 1080, `the cards reach ${seen.lowest} px`);
      assert.ok(seen.cardsWhole, 'a card spills');
      assert.ok(seen.legends, 'a card without its sets labelled');
      assert.deepEqual(seen.clipped, []);
      assert.equal(seen.note, '');
      if (count <= 6) assert.ok(seen.pointsPx >= 120, `points ${seen.pointsPx} px tall`);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
  await t.test('40 tables: two pages, in turn', async () => {
    await publishUpTo(40);
    const { page, errors } = await openBoard('tv', { width: 1920, height: 1080, query: '&rotate=3' });
    await page.waitForFunction(() => document.querySelectorAll('.card').length === 40, { timeout: 5000 });
    const first = await measure(page);
    assert.equal(first.note, 'page 1 of 2');
    assert.equal(first.shown.length, 20);
    assert.ok(first.pageHeight <= 1080 && first.cardsWhole);
    await page.waitForFunction(() => document.getElementById('page').textContent === 'page 2 of 2', { timeout: 6000 });
    const second = await measure(page);
    assert.equal(second.shown.length, 20);
    assert.deepEqual(
      [...first.shown, ...second.shown].sort(compareTables),
      Array.from({ length: 40 }, (_, i) => `table-${i + 1}`)
    );
    assert.deepEqual(errors, []);
    await page.close();
  });
});

test('a table is offline when its scorer is gone, stale when it has been quiet, and gone when long finished', async () => {
  const organiserPassword = readFileSync(`${broker.dir}/broker/organiser.password`, 'utf8').trim();
  const organiser = await scorer('organiser', organiserPassword);
  await organiser.publishAsync('kestrelmark/quiet/venue', JSON.stringify({ v: 2, stale: 3, clearAfter: 3 }), {
    qos: 1,
    retain: true,
  });
  const now = Date.now();
  const state = (seq, over = false) =>
    edited(over ? finishedState() : singlesState(), (m) => {
      m.seq = seq;
      m.time = now;
    });
  // The scorer of "gone": a connection with its Last Will, which the broker sends 1.5 s after it dies.
  const will = JSON.stringify({ v: 2, status: 'offline', time: now, client: 'test/1' });
  const gone = await mqtt.connectAsync(broker.url, {
    username: 'desk',
    password: 'pw4',
    protocolVersion: 5,
    keepalive: 1,
    reconnectPeriod: 0,
    will: { topic: 'kestrelmark/quiet/gone/status/a1', payload: will, qos: 1, retain: true },
  });
  await gone.publishAsync(
    'kestrelmark/quiet/gone/status/a1',
    JSON.stringify({ v: 2, status: 'online', time: now, client: 'test/1' }),
    {
      qos: 1,
      retain: true,
    }
  );
  await gone.publishAsync('kestrelmark/quiet/gone/state', JSON.stringify(state(1)), { qos: 1, retain: true });
  const desk = await scorer('desk', 'pw4');
  const { page, errors } = await openBoard('quiet');
  await cardShows(page, 'gone', 1);
  await desk.publishAsync('kestrelmark/quiet/idle/state', JSON.stringify(state(1)), { qos: 1, retain: true });
  await desk.publishAsync('kestrelmark/quiet/done/state', JSON.stringify(state(9000, true)), { qos: 1, retain: true });
  await cardShows(page, 'done', 9000);
  const status = (table) =>
    page.evaluate((t) => {
      const card = [...document.querySelectorAll('.card')].find((c) => c.dataset.table === t);
      return card
        ? {
            text: card.querySelector('.status').textContent,
            offline: card.classList.contains('offline'),
            stale: card.classList.contains('stale'),
          }
        : null;
    }, table);
  assert.deepEqual(await status('gone'), { text: '', offline: false, stale: false });

  // The scorer's connection dies without a word: its will comes, and the board says when.
  gone.stream.destroy();
  await page.waitForFunction(() => document.querySelector('.card[data-table="gone"].offline'), { timeout: 8000 });
  assert.match((await status('gone')).text, /^scorer offline since \d\d:\d\d$/);
  // Quiet for longer than the venue's 3 s, on the board's own clock.
  await page.waitForFunction(() => document.querySelector('.card[data-table="idle"].stale'), { timeout: 8000 });
  assert.match((await status('idle')).text, /^no news for \d s$/);
  // Finished for longer than the venue's 3 s: off the live grid.
  await page.waitForFunction(() => !document.querySelector('.card[data-table="done"]'), { timeout: 8000 });
  assert.deepEqual(errors, []);
  await page.close();
});
