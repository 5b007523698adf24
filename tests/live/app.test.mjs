// The app publishing its match through a real broker: its headless driver with --live, read
// back by a subscriber and by the board; a broker that goes away mid-match, is killed after it,
// or is replaced by a new one; what a cut leaves undelivered, kept for the next start; the seq
// above the broker's and the match id past its largest; the scorer's status and its Last Will;
// refusals; TLS; and the addresses and passwords refused at start.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import mqtt from 'mqtt';
import { launch, serve } from '../../tools/index.mjs';
import { startBroker, temporaryFolder, freePort, testCertificates } from './lib/processes.mjs';
import { boardSite, openBoard, assertCardShows } from './lib/board.mjs';
import { stateSchemaValid, eventSchemaValid, schemaErrors, singlesState, edited } from './lib/schemas.mjs';
import {
  checkBinary,
  doublesMatch,
  singlesMatch,
  runApp,
  liveLog,
  withoutLiveLog,
  tableReader as openReader,
} from './lib/app.mjs';

const VENUE = 'club';
const scorers = [
  ['scorer1', VENUE, 't1', 'pass one'],
  ['scorer2', VENUE, 't2', 'pass two'],
  ['scorer3', VENUE, 't3', 'pass three'],
  ['desk', 'hall', 'table-1', 'desk pass'],
  ['desk', 'hall', 'table-2', 'desk pass'],
];
const password = (p) => ({ KESTRELMARK_LIVE_PASSWORD: p });
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let broker;
let scratch;
const offlineRuns = new Map();
const readers = [];

/** A reader of a table's topics that is closed at the end, whatever happens to its test. */
async function tableReader(...args) {
  const reader = await openReader(...args);
  readers.push(reader);
  return reader;
}

function address(user, venue, table, port = broker.port) {
  return `mqtt://${user}@127.0.0.1:${port}/${venue}/${table}`;
}

function app(script, args, env = {}, watch = {}) {
  return runApp(script, args, { dir: scratch.dir, env, ...watch });
}

/** The Mosquitto that a broker's script runs (its child). */
function mosquittoOf(broker) {
  return Number(execFileSync('pgrep', ['-P', String(broker.shellPid), 'mosquitto'], { encoding: 'utf8' }).trim());
}

/** Kills a broker as a power cut would: no chance to save its retained messages. */
async function killBroker(broker) {
  process.kill(-broker.shellPid, 'SIGKILL');
  await broker.exited;
}

/** What the driver writes for `script` without --live, once per script. */
function offline(script) {
  if (!offlineRuns.has(script)) offlineRuns.set(script, app(script, []));
  return offlineRuns.get(script);
}

/** Scoring went exactly as without --live: every line but the feed's own, dumps included. */
async function assertScoredAsOffline(run, script) {
  assert.equal(run.code, 0, run.stderr);
  const alone = await offline(script);
  assert.equal(alone.code, 0, alone.stderr);
  assert.ok(
    alone.lines.some((l) => l.elements),
    'the script ends with a dump'
  );
  assert.deepEqual(withoutLiveLog(run.lines), alone.lines);
}

before(async () => {
  checkBinary();
  broker = await startBroker(scorers);
  scratch = temporaryFolder('app');
});

after(async () => {
  await Promise.all(readers.map((r) => r.close()));
  await broker?.stop();
  scratch?.remove();
});

test('a scored match reaches a reader state for state, every message as the schema says', async () => {
  const script = doublesMatch();
  const reader = await tableReader(broker.url, VENUE, 't1');
  const run = await app(script, ['--live', address('scorer1', VENUE, 't1')], password('pass one'));
  await assertScoredAsOffline(run, script);
  assert.deepEqual(liveLog(run.lines), [`live: connected to mqtt://scorer1@127.0.0.1:${broker.port} as club/t1`]);

  await reader.until((m) => m.kind === 'events' && m.message.kind === 'matchEnd');
  const result = await reader.until((m) => m.kind === 'result');
  await reader.until((m) => m.kind === 'status' && m.message.status === 'offline');
  let lastSeq = 0;
  const kinds = {};
  for (const { kind, message } of reader.seen) {
    if (kind === 'state') {
      assert.ok(stateSchemaValid(message), `${schemaErrors(stateSchemaValid)}: ${JSON.stringify(message)}`);
      assert.equal(message.seq, lastSeq ? lastSeq + 1 : message.seq, 'the seq rises by one a state');
      lastSeq = message.seq;
    } else if (kind === 'events') {
      assert.ok(eventSchemaValid(message), `${schemaErrors(eventSchemaValid)}: ${JSON.stringify(message)}`);
      assert.equal(message.seq, lastSeq, 'an event follows the state of its change');
      kinds[message.kind] = (kinds[message.kind] ?? 0) + 1;
    }
  }
  const states = reader.states();
  // The driver scores faster than a connection is made: what it scored before the table's
  // retained state was read went as one state, the newest; every one after it on its own.
  assert.ok(states.length > 10, `${states.length} states`);
  assert.equal(kinds.setEnd, 5);
  assert.equal(kinds.matchEnd, 1);
  assert.equal(kinds.timeOut, 2);
  const last = states.at(-1);
  assert.deepEqual(
    { over: last.over, winner: last.winner, set: last.set, sets: last.sets.map((s) => s.score) },
    {
      over: true,
      winner: 1,
      set: 5,
      sets: [
        [11, 9],
        [11, 13],
        [21, 20],
        [7, 11],
        [11, 5],
      ],
    }
  );
  assert.deepEqual(
    last.sides.map((s) => [s.name, s.partner, s.sets]),
    [
      ['Ann', 'Cat', 3],
      ['Bob', 'Dan', 2],
    ]
  );
  // Version 2: one match id throughout, the build's client, the result under the match's id.
  assert.equal(new Set([...states, ...reader.events()].map((m) => m.match)).size, 1);
  assert.match(last.client, /^kestrelmark\/\d+(\.\d+)*$/);
  assert.deepEqual(result, last);
  assert.equal(reader.seen.find((m) => m.kind === 'result').topic, `kestrelmark/club/results/t1/${last.match}`);
  // The scorer's status: online while it scored, its will (offline) once it had quit.
  const statuses = reader.seen.filter((m) => m.kind === 'status');
  assert.deepEqual(
    statuses.map((m) => m.message.status),
    ['online', 'offline']
  );
  assert.equal(new Set(statuses.map((m) => m.topic)).size, 1);
  assert.match(statuses[0].topic, /^kestrelmark\/club\/t1\/status\/[0-9a-f]{16}$/);
});

test('the board shows the tables of two apps scoring at once', async () => {
  const server = await serve(boardSite);
  const browser = await launch();
  try {
    const { page, errors } = await openBoard(browser, server.url, broker.wsUrl, 'hall');
    const tables = await Promise.all(['table-1', 'table-2'].map((t) => tableReader(broker.url, 'hall', t)));
    const singles = singlesMatch({ names: ['CHEN WEI', 'DORA'], sets: ['2222222222111112', '22222222222'] });
    const runs = await Promise.all([
      app(singles, ['--live', address('desk', 'hall', 'table-1')], password('desk pass')),
      app(doublesMatch(), ['--live', address('desk', 'hall', 'table-2')], password('desk pass')),
    ]);
    for (const run of runs) assert.equal(run.code, 0, run.stderr);
    const finals = await Promise.all(tables.map((r) => r.until((m) => m.kind === 'state' && m.message.over)));
    assert.equal(finals[0].winner, 2);
    assert.equal(finals[1].winner, 1);
    await assertCardShows(page, 'table-1', finals[0]);
    await assertCardShows(page, 'table-2', finals[1]);
    assert.deepEqual(await page.$$eval('.card', (cards) => cards.map((c) => c.dataset.table)), ['table-1', 'table-2']);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await server.close();
  }
});

test('a broker that stops and comes back mid-match still gets the final state', async () => {
  const own = await startBroker(scorers);
  let again;
  try {
    // Eleven points at 0.4 s, in real time: about five seconds of play.
    const script = singlesMatch({ setCount: 1, sets: ['11111111111'], pace: 0.4 });
    const reader = await tableReader(own.url, VENUE, 't2');
    const running = app(
      script,
      ['--realtime', '--live', address('scorer2', VENUE, 't2', own.port)],
      password('pass two')
    );
    await reader.until((m) => m.kind === 'state' && m.message.sides[0].score >= 2);
    await own.stop({ keep: true });
    await sleep(1000);
    again = await startBroker(scorers, [], { dir: own.dir, port: own.port, wsPort: own.wsPort });
    const run = await running;
    await assertScoredAsOffline(run, script);
    const log = liveLog(run.lines);
    assert.ok(
      log.some((l) => l.startsWith(`live: lost the connection to mqtt://scorer2@127.0.0.1:${own.port} (`)),
      log.join('\n')
    );
    assert.ok(log.includes(`live: connected to mqtt://scorer2@127.0.0.1:${own.port} as club/t2 again`), log.join('\n'));

    const fresh = await tableReader(again.url, VENUE, 't2');
    const final = await fresh.until((m) => m.kind === 'state');
    assert.deepEqual([final.over, final.winner, final.sides[0].score], [true, 1, 11]);
    // The reader that stayed got the retained state again when it came back: a duplicate, never an older one.
    const seqs = reader.states().map((s) => s.seq);
    for (let i = 1; i < seqs.length; i++) assert.ok(seqs[i] >= seqs[i - 1], `seq ${seqs[i]} after ${seqs[i - 1]}`);
    assert.ok(final.seq >= Math.max(...seqs), `the final seq ${final.seq} is the highest`);
  } finally {
    await (again ?? own).stop();
  }
});

test('a refused login or a refused table is one clear line, and scoring goes on', async (t) => {
  const script = singlesMatch({ setCount: 1, sets: ['22222222222'] });
  const cases = [
    [
      'a wrong password',
      'scorer1',
      'wrong',
      `live: the broker at mqtt://scorer1@127.0.0.1:${broker.port} refused the login: Not authorized (reason code 135); ` +
        'scoring goes on without live scores',
    ],
    [
      "another scorer's table",
      'scorer2',
      'pass two',
      'live: the broker refused the messages for kestrelmark/club/t3: Not authorized (reason code 135); ' +
        'scoring goes on',
    ],
  ];
  for (const [name, user, secret, line] of cases) {
    await t.test(name, async () => {
      const reader = await tableReader(broker.url, VENUE, 't3');
      const run = await app(script, ['--live', address(user, VENUE, 't3')], password(secret));
      await assertScoredAsOffline(run, script);
      assert.deepEqual(
        liveLog(run.lines).filter((l) => !l.startsWith('live: connected')),
        [line]
      );
      await sleep(300);
      assert.deepEqual(reader.seen, [], 'nothing reached the table');
    });
  }
});

test("a table's seq goes on above the state the broker kept for it, from a fresh store's first state", async (t) => {
  const cases = [
    ['above a retained seq', 5000, (seq) => seq > 5000],
    ['past the largest seq: a new match from 1', Number.MAX_SAFE_INTEGER, (seq) => seq < 100],
  ];
  for (const [name, kept, expected] of cases) {
    await t.test(name, async () => {
      const other = await mqtt.connectAsync(broker.url, {
        protocolVersion: 5,
        username: 'scorer3',
        password: 'pass three',
      });
      const state = edited(singlesState(), (s) => {
        s.seq = kept;
        s.time = Date.now();
      });
      await other.publishAsync('kestrelmark/club/t3/state', JSON.stringify(state), { qos: 1, retain: true });
      await other.endAsync();

      const reader = await tableReader(broker.url, VENUE, 't3');
      // In real time, so that the connection is made (and the retained state read) before the
      // scoreboard's first state, as at a table.
      const script = singlesMatch({ setCount: 1, sets: ['11111111111'], pace: 0.1 });
      const run = await app(script, ['--realtime', '--live', address('scorer3', VENUE, 't3')], password('pass three'));
      await assertScoredAsOffline(run, script);
      await reader.until((m) => m.kind === 'result');
      // The retained state first, then every one of the app's: none below it, however early.
      const [retained, ...own] = reader.states();
      assert.equal(retained.seq, kept);
      assert.ok(own.length > 10);
      for (const s of own) assert.ok(expected(s.seq), `seq ${s.seq} after ${kept}`);
      for (let i = 1; i < own.length; i++) assert.equal(own[i].seq, own[i - 1].seq + 1);
      assert.equal(new Set(own.map((s) => s.match)).size, 1);
      assert.ok(own.at(-1).over);
    });
  }
});

test('what a cut left undelivered is kept in the store, said at the end, and sent first at the next start', async () => {
  const store = join(scratch.dir, 'cut.db');
  const port = await freePort();
  const script = singlesMatch({ setCount: 1, sets: ['22222222222'] });
  const url = address('scorer1', VENUE, 't1', port);
  // No broker at all: everything waits, and --live-strict says so in the exit code.
  const cut = await app(script, ['--live', url, '--store', store, '--live-strict'], password('pass one'));
  assert.equal(cut.code, 3, cut.stderr);
  const end = liveLog(cut.lines).at(-1);
  const [, left] = end.match(
    /^live: (\d+) messages for \S+ not taken by the broker before the end; the store keeps them/
  );
  // The newest state, the events of eleven points, the set and the match, and the result.
  assert.equal(Number(left), 1 + 11 + 2 + 1, end);

  const own = await startBroker(scorers, [], { port });
  try {
    const reader = await tableReader(own.url, VENUE, 't1');
    // The next start, off the scoreboard: what waited goes out before anything else.
    const next = await app(
      'frames 10\n',
      ['--live', url, '--store', store, '--live-strict', '--scene', 'MainMenu'],
      password('pass one')
    );
    assert.equal(next.code, 0, next.stderr);
    assert.deepEqual(
      liveLog(next.lines).filter((l) => !l.startsWith('live: connected')),
      []
    );
    const result = await reader.until((m) => m.kind === 'result');
    const sent = reader.seen.filter((m) => m.kind !== 'status');
    assert.equal(sent[0].kind, 'state');
    const final = sent[0].message;
    assert.deepEqual([final.over, final.winner, final.sides[1].score], [true, 2, 11]);
    assert.deepEqual(
      sent.slice(1).map((m) => m.message.kind ?? m.kind),
      [...Array(11).fill('point'), 'setEnd', 'matchEnd', 'result']
    );
    for (const m of sent) assert.equal(m.message.match, final.match);
    assert.equal(result.seq, final.seq - 1, 'the result as it was; the state again above it');
    // Delivered once: a third start has nothing left to send but the latest state again.
    const third = await app(
      'frames 10\n',
      ['--live', url, '--store', store, '--live-strict', '--scene', 'MainMenu'],
      password('pass one')
    );
    assert.equal(third.code, 0);
    await sleep(300);
    assert.equal(reader.seen.filter((m) => m.kind === 'events').length, 13);
  } finally {
    await own.stop();
  }
});

test('a driver killed mid-match resumes it from its store: what waited goes first, then the new point', async () => {
  const store = join(scratch.dir, 'kill.db');
  const port = await freePort();
  const url = address('scorer1', VENUE, 't1', port);
  const points = '1212';
  const head = singlesMatch({ setCount: 3, sets: [] }).replace(/dump\n$/, '');
  const taps = [...points].map((side) => `tap team${side}Add\nwait 0.3\n`).join('');
  let child;
  let clicks = 0;
  const killed = app(`${head}${taps}wait 30\n`, ['--realtime', '--live', url, '--store', store], password('pass one'), {
    started: (c) => (child = c),
    onLine: (l) => {
      if (l.event === 'sound' && l.clip === 'click') clicks += 1;
    },
  });
  while (clicks < points.length) await sleep(50);
  // The last point lands 0.3 s after its tap, and its frame's commit with it.
  await sleep(800);
  child.kill('SIGKILL');
  assert.equal((await killed).code, null);

  const own = await startBroker(scorers, [], { port });
  try {
    const reader = await tableReader(own.url, VENUE, 't1');
    const resume = 'wait 6.2\ntap resumeMatch\nwait 0.6\ntap team2Add\nwait 0.4\n';
    const run = await app(
      resume,
      ['--live', url, '--store', store, '--live-strict', '--scene', 'Splash'],
      password('pass one')
    );
    assert.equal(run.code, 0, run.stderr);
    assert.deepEqual(
      run.lines.filter((l) => l.error),
      []
    );
    const sent = reader.seen.filter((m) => m.kind === 'state' || m.kind === 'events');
    await reader.until((m) => m.kind === 'events' && m.message.score?.[1] === 3);
    const state = sent.find((m) => m.kind === 'state').message;
    const events = reader.events();
    assert.deepEqual(
      events.map((e) => [e.side, e.score]),
      [
        [1, [1, 0]],
        [2, [1, 1]],
        [1, [2, 1]],
        [2, [2, 2]],
        [2, [2, 3]],
      ]
    );
    assert.equal(new Set([...reader.states(), ...events].map((m) => m.match)).size, 1, 'one match, before and after');
    assert.deepEqual(
      reader
        .states()
        .at(-1)
        .sides.map((s) => s.score),
      [2, 3]
    );
    assert.ok(state.seq > 0);
  } finally {
    await own.stop();
  }
});

test('a broker killed 2 s after a match ends: a board that joins afterwards shows the final state', async () => {
  const own = await startBroker(scorers);
  let again;
  const server = await serve(boardSite);
  const browser = await launch();
  try {
    const reader = await tableReader(own.url, VENUE, 't2');
    // The scorer stays at the table after the match, as it would.
    const script = `${singlesMatch({ setCount: 1, sets: ['11111111111'], pace: 0.2 }).replace(/dump\n$/, '')}wait 14\ndump\n`;
    const running = app(
      script,
      ['--realtime', '--live', address('scorer2', VENUE, 't2', own.port)],
      password('pass two')
    );
    const final = await reader.until((m) => m.kind === 'state' && m.message.over, 20000);
    await sleep(2000);
    await killBroker(own);
    again = await startBroker(scorers, [], { dir: own.dir, port: own.port, wsPort: own.wsPort });
    const fresh = await tableReader(again.url, VENUE, 't2');
    const back = await fresh.until((m) => m.kind === 'state' && m.message.over, 15000);
    assert.ok(back.seq > final.seq);
    assert.deepEqual({ ...back, seq: final.seq }, final, 'the same final state, under a new seq');
    const { page, errors } = await openBoard(browser, server.url, again.wsUrl, VENUE);
    await assertCardShows(page, 't2', back);
    assert.deepEqual(errors, []);
    const run = await running;
    await assertScoredAsOffline(run, script);
  } finally {
    await browser.close();
    await server.close();
    await (again ?? own).stop();
  }
});

test('a new broker folder and a fresh store while a board stays open: the new match shows by its id', async () => {
  const first = await startBroker(scorers);
  let second;
  const server = await serve(boardSite);
  const browser = await launch();
  try {
    const { page, errors } = await openBoard(browser, server.url, first.wsUrl, VENUE);
    const long = singlesMatch({ names: ['ANN', 'BOB'], setCount: 3, sets: ['11111111111', '11111111111'] });
    const reader = await tableReader(first.url, VENUE, 't1');
    assert.equal(
      (await app(long, ['--live', address('scorer1', VENUE, 't1', first.port)], password('pass one'))).code,
      0
    );
    const old = await reader.until((m) => m.kind === 'result');
    await assertCardShows(page, 't1', await reader.until((m) => m.kind === 'state' && m.message.over));

    // The same ports, a broker with nothing kept, an app with nothing kept: the count starts again.
    await first.stop();
    second = await startBroker(scorers, [], { port: first.port, wsPort: first.wsPort });
    await page.waitForSelector('#connection[data-state="connected"]', { timeout: 15000 });
    const short = singlesMatch({ names: ['CHEN', 'DORA'], setCount: 1, sets: ['22222222222'] });
    const fresh = await tableReader(second.url, VENUE, 't1');
    assert.equal(
      (await app(short, ['--live', address('scorer1', VENUE, 't1', second.port)], password('pass one'))).code,
      0
    );
    const final = await fresh.until((m) => m.kind === 'state' && m.message.over);
    assert.ok(final.seq < old.seq, `seq ${final.seq} after ${old.seq}`);
    assert.notEqual(final.match, old.match);
    await assertCardShows(page, 't1', final);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await server.close();
    await (second ?? first).stop();
  }
});

test("a cut shows on the scorer's mark within three keep-alives, and a dead scorer's will on its status", async (t) => {
  const keepAlive = 5;
  const script = `${singlesMatch({ setCount: 1, sets: ['1111'], pace: 0.2 }).replace(/dump\n$/, '')}wait 25\n`;
  const args = (port) => [
    '--realtime',
    '--live-keepalive',
    String(keepAlive),
    '--live',
    address('scorer1', VENUE, 't1', port),
  ];

  await t.test('the broker stops answering: the mark turns to reconnecting', async () => {
    const own = await startBroker(scorers);
    const mosquitto = mosquittoOf(own);
    let cutAt;
    let lostAt;
    try {
      const run = app(script, args(own.port), password('pass one'), {
        onLine: (l) => {
          if (l.event !== 'log') return;
          // The mark turns with this line: both come of the one notice of the loss.
          if (l.line.startsWith('live: lost the connection') && !lostAt) lostAt = Date.now();
          if (l.line.startsWith('live: connected') && !cutAt) {
            setTimeout(() => {
              process.kill(mosquitto, 'SIGSTOP');
              cutAt = Date.now();
            }, 1000);
          }
        },
      });
      while (!lostAt && (!cutAt || Date.now() - cutAt < 4 * keepAlive * 1000)) await sleep(100);
      process.kill(mosquitto, 'SIGCONT');
      assert.ok(lostAt, 'the loss was never noticed');
      const seconds = (lostAt - cutAt) / 1000;
      assert.ok(seconds < 3 * keepAlive, `noticed after ${seconds} s`);
      assert.equal((await run).code, 0);
    } finally {
      process.kill(mosquitto, 'SIGCONT');
      await own.stop();
    }
  });

  await t.test('the scorer stops: the broker says it is offline', async () => {
    const reader = await tableReader(broker.url, VENUE, 't1');
    let child;
    const run = app(script, args(broker.port), password('pass one'), { started: (c) => (child = c) });
    await reader.until((m) => m.kind === 'status' && m.message.status === 'online');
    const online = reader.seen.filter((m) => m.kind === 'status').at(-1);
    child.kill('SIGSTOP');
    const stoppedAt = Date.now();
    try {
      await reader.until(
        (m) => m.kind === 'status' && m.topic === online.topic && m.message.status === 'offline',
        3 * keepAlive * 1000
      );
      // The broker gives a silent client one and a half keep-alives, and looks at its clients
      // on a timer of its own, later on a loaded machine: the wait above bounds it; what
      // matters here is that the will is not sent while the scorer is only quiet.
      const seconds = (Date.now() - stoppedAt) / 1000;
      assert.ok(seconds >= keepAlive, `offline after ${seconds} s`);
    } finally {
      child.kill('SIGCONT');
      child.kill('SIGTERM');
      await run;
    }
  });
});

test('over TLS the app trusts the broker through the CA file it is given', async () => {
  const folder = temporaryFolder('app-tls');
  const { ca, cert, key } = await testCertificates(folder.dir);
  const tlsPort = await freePort();
  const secure = await startBroker(scorers, [
    '--tls-cert',
    cert,
    '--tls-key',
    key,
    '--tls-port',
    String(tlsPort),
    '--wss-port',
    String(await freePort()),
  ]);
  try {
    const script = singlesMatch({ setCount: 1, sets: ['11111111111'] });
    const url = `mqtts://scorer1@127.0.0.1:${tlsPort}/club/t1`;
    const reader = await tableReader(secure.url, VENUE, 't1');
    const run = await app(script, ['--live', url, '--live-ca', ca], password('pass one'));
    await assertScoredAsOffline(run, script);
    assert.ok((await reader.until((m) => m.kind === 'state' && m.message.over)).over);

    // Without it, the system's CAs do not know the venue's own: one line says why.
    const untrusted = await app(script, ['--live', url], password('pass one'));
    await assertScoredAsOffline(untrusted, script);
    const log = liveLog(untrusted.lines);
    assert.equal(log.length, 2, log.join('\n'));
    assert.match(
      log[0],
      new RegExp(`^live: cannot reach mqtts://scorer1@127\\.0\\.0\\.1:${tlsPort} \\(.*certificate verify failed`)
    );
    assert.match(
      log[1],
      /^live: \d+ messages for mqtts:\/\/scorer1@127\.0\.0\.1:\d+ not taken by the broker before the end; they are lost with the store in memory \(--store keeps them\)$/
    );
  } finally {
    await secure.stop();
    folder.remove();
  }
});

test('a bad address or password source is refused at start with what to do', async (t) => {
  const secret = join(scratch.dir, 'shared-password');
  writeFileSync(secret, 'hunter2\n', { mode: 0o644 });
  const cases = [
    [
      'a table with "+"',
      ['--live', 'mqtt://u@127.0.0.1/club/t+1'],
      {},
      /^kestrelmark: --live needs an address mqtt\[s\]:\/\/\[USER@\]HOST\[:PORT\]\/VENUE\/TABLE: the table "t\+1" contains "\+"/,
    ],
    ['a venue with "#"', ['--live', 'mqtt://u@127.0.0.1/club%232/t1'], {}, /the venue "club#2" contains "#"/],
    ['a "/" in a table', ['--live', 'mqtt://u@127.0.0.1/club/a%2Fb'], {}, /the table "a\/b" contains "\/"/],
    ['a NUL', ['--live', 'mqtt://u@127.0.0.1/club/t%00'], {}, /the table contains NUL/],
    [
      'a control character',
      ['--live', 'mqtt://u@127.0.0.1/club%1B%5B2J/t1'],
      {},
      /the venue "club\\x1B\[2J" contains a control character \(U\+001B\)/,
    ],
    [
      'a password in the address',
      ['--live', 'mqtt://u:hunter2@127.0.0.1/club/t1'],
      {},
      /a password does not go in the address: give it in KESTRELMARK_LIVE_PASSWORD or in a file/,
    ],
    [
      'a password file others may read',
      ['--live', 'mqtt://u@127.0.0.1/club/t1', '--live-password-file', secret],
      {},
      /^kestrelmark: the password file .* may be read by others \(mode 0644\): make it the owner's alone with chmod 600/,
    ],
    [
      'a password without a user',
      ['--live', 'mqtt://127.0.0.1/club/t1'],
      password('hunter2'),
      /the address names no user, so the password from KESTRELMARK_LIVE_PASSWORD would go unused/,
    ],
  ];
  for (const [name, args, env, error] of cases) {
    await t.test(name, async () => {
      const run = await app('frames 1\n', args, env);
      assert.equal(run.code, 2);
      assert.deepEqual(run.lines, []);
      assert.match(run.stderr, error);
      assert.ok(!run.stderr.includes('hunter2'), run.stderr);
    });
  }
});
