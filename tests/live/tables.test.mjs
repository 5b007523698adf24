// The board's model of the tables, fed raw messages as the broker delivers them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Tables, MAX_MESSAGE_BYTES, compareTables } from '../../spectators/src/tables.js';
import { singlesState, finishedState, edited } from './lib/schemas.mjs';

const encoder = new TextEncoder();
const bytes = (value) => encoder.encode(typeof value === 'string' ? value : JSON.stringify(value));
const topic = (table, venue = 'club') => `kestrelmark/${venue}/${table}/state`;
const withSeq = (seq) =>
  edited(singlesState(), (m) => {
    m.seq = seq;
  });

/** Feeds `messages` ([topic, payload]) in order; returns each outcome and the tables left. */
function feed(messages) {
  const tables = new Tables({ venue: 'club', staleSeconds: 60 });
  const outcomes = messages.map(([t, p]) => tables.receive(t, p).outcome);
  return { tables, outcomes };
}

test('which messages a table shows', async (t) => {
  const padded = (size) => {
    const text = JSON.stringify(withSeq(50));
    return bytes(text + ' '.repeat(size - text.length));
  };
  const cases = [
    [
      'a newer seq replaces',
      [
        [topic('t1'), bytes(withSeq(5))],
        [topic('t1'), bytes(withSeq(6))],
      ],
      ['shown', 'shown'],
      6,
    ],
    [
      'a repeated seq is a duplicate',
      [
        [topic('t1'), bytes(withSeq(5))],
        [topic('t1'), bytes(withSeq(5))],
      ],
      ['shown', 'old'],
      5,
    ],
    [
      'an older seq is dropped',
      [
        [topic('t1'), bytes(withSeq(9))],
        [topic('t1'), bytes(withSeq(3))],
      ],
      ['shown', 'old'],
      9,
    ],
    [
      'bad JSON keeps the last state',
      [
        [topic('t1'), bytes(withSeq(5))],
        [topic('t1'), bytes('{"seq": 6,')],
      ],
      ['shown', 'refused'],
      5,
    ],
    ['invalid UTF-8 is refused', [[topic('t1'), new Uint8Array([0x7b, 0xff, 0x7d])]], ['refused'], null],
    [
      'a valid message with a wrong type is refused',
      [
        [
          topic('t1'),
          bytes(
            edited(withSeq(8), (m) => {
              m.sides[0].score = '7';
            })
          ),
        ],
      ],
      ['refused'],
      null,
    ],
    [
      'JSON that is not an object',
      [
        [topic('t1'), bytes('[1,2,3]')],
        [topic('t1'), bytes('null')],
      ],
      ['refused', 'refused'],
      null,
    ],
    ['deep nesting', [[topic('t1'), bytes('['.repeat(MAX_MESSAGE_BYTES / 2))]], ['refused'], null],
    ['exactly the size limit', [[topic('t1'), padded(MAX_MESSAGE_BYTES)]], ['shown'], 50],
    ['one byte over the size limit', [[topic('t1'), padded(MAX_MESSAGE_BYTES + 1)]], ['refused'], null],
    [
      'an empty retained message clears the table',
      [
        [topic('t1'), bytes(withSeq(5))],
        [topic('t1'), new Uint8Array()],
      ],
      ['shown', 'removed'],
      null,
    ],
    ['a text body is read as UTF-8', [[topic('t1'), JSON.stringify(withSeq(5))]], ['shown'], 5],
    [
      'a missing body is refused, not taken for a clearing',
      [
        [topic('t1'), bytes(withSeq(5))],
        [topic('t1'), undefined],
      ],
      ['shown', 'refused'],
      5,
    ],
    ['another venue is not ours', [[topic('t1', 'elsewhere'), bytes(withSeq(5))]], ['ignored'], null],
    ['a deeper topic is not a table', [['kestrelmark/club/t1/x/state', bytes(withSeq(5))]], ['ignored'], null],
    ['the events topic is not a state', [['kestrelmark/club/t1/events', bytes(withSeq(5))]], ['ignored'], null],
  ];
  for (const [name, messages, outcomes, seq] of cases) {
    await t.test(name, () => {
      const result = feed(messages);
      assert.deepEqual(result.outcomes, outcomes);
      assert.equal(result.tables.byName.get('t1')?.state?.seq ?? null, seq);
    });
  }
});

test('a refused message on one table leaves the others and counts once', () => {
  const { tables } = feed([
    [topic('t1'), bytes(withSeq(1))],
    [topic('t2'), bytes(withSeq(1))],
    [topic('t2'), bytes('<script>')],
  ]);
  assert.deepEqual([...tables.byName.keys()], ['t1', 't2']);
  assert.equal(tables.refused, 1);
  assert.equal(tables.byName.get('t2').refused, 1);
  assert.equal(tables.byName.get('t1').refused, 0);
});

test("a table is stale by the board's own clock, and a finished one never", async (t) => {
  const start = 1767261600000;
  const cases = [
    // name, the state's own time, how the broker gave it, the board's clock then, stale
    ['just received', start, 'live', start, false],
    ['120 s after it came', start, 'live', start + 120000, false],
    ['121 s after it came', start, 'live', start + 121000, true],
    ['from a phone whose clock is an hour behind, just received', start - 3600000, 'live', start, false],
    ['from a phone whose clock is an hour ahead, 121 s on', start + 3600000, 'live', start + 121000, true],
    ['kept by the broker for ten minutes', start - 600000, 'retained', start, true],
    ['kept by the broker from a clock ahead of ours', start + 3600000, 'retained', start + 1000, false],
  ];
  for (const [name, time, how, at, stale] of cases) {
    await t.test(name, () => {
      let now = start;
      const tables = new Tables({ venue: 'club', clock: () => now });
      tables.receive(topic('t1'), bytes({ ...singlesState(), time }), { retained: how === 'retained' });
      now = at;
      assert.equal(tables.isStale(tables.byName.get('t1'), now), stale);
    });
  }
  await t.test('finished an hour ago', () => {
    const tables = new Tables({ venue: 'club', clock: () => start });
    tables.receive(topic('t1'), bytes(finishedState()));
    assert.equal(tables.isStale(tables.byName.get('t1'), start + 3600000), false);
  });
});

test("the venue's settings set the stale and clear-after times, and the page's address wins", async (t) => {
  const venue = 'kestrelmark/club/venue';
  const cases = [
    ['the defaults', [], null, { stale: 120000, clearAfter: 600000 }],
    ['the venue says', [[venue, '{"v":2,"stale":30,"clearAfter":90}']], null, { stale: 30000, clearAfter: 90000 }],
    ['the address wins', [[venue, '{"v":2,"stale":30,"clearAfter":90}']], 300, { stale: 300000, clearAfter: 90000 }],
    ['nonsense falls back', [[venue, '{"stale":-1,"clearAfter":"x"}']], null, { stale: 120000, clearAfter: 600000 }],
    [
      'cleared',
      [
        [venue, '{"stale":30}'],
        [venue, ''],
      ],
      null,
      { stale: 120000, clearAfter: 600000 },
    ],
  ];
  for (const [name, messages, override, want] of cases) {
    await t.test(name, () => {
      const tables = new Tables({ venue: 'club', staleSeconds: override });
      for (const [tp, payload] of messages) tables.receive(tp, payload);
      assert.deepEqual({ stale: tables.staleMs, clearAfter: tables.clearAfterMs }, want);
    });
  }
});

test('a table is offline once every scorer connection of it is, since the last went', async (t) => {
  const status = (client) => `kestrelmark/club/t1/status/${client}`;
  const online = '{"v":2,"status":"online"}';
  const offline = '{"v":2,"status":"offline"}';
  const cases = [
    // name, [client, payload, retained, board clock], the link
    ['no status yet', [], null],
    ['one scorer online', [['a', online, false, 1000]], { online: true, since: null }],
    [
      'one scorer gone',
      [
        ['a', online, false, 1000],
        ['a', offline, false, 5000],
      ],
      { online: false, since: 5000 },
    ],
    [
      'one of two devices gone',
      [
        ['a', online, false, 1000],
        ['b', online, false, 2000],
        ['a', offline, false, 5000],
      ],
      { online: true, since: null },
    ],
    [
      'both gone, since the later',
      [
        ['a', online, false, 1000],
        ['b', online, false, 2000],
        ['b', offline, false, 4000],
        ['a', offline, false, 7000],
      ],
      { online: false, since: 7000 },
    ],
    ['gone before the board came', [['a', offline, true, 9000]], { online: false, since: null }],
    [
      'back again',
      [
        ['a', offline, true, 9000],
        ['a', online, false, 9500],
      ],
      { online: true, since: null },
    ],
    [
      'a cleared status is forgotten',
      [
        ['a', offline, false, 9000],
        ['a', '', false, 9500],
      ],
      null,
    ],
  ];
  for (const [name, messages, link] of cases) {
    await t.test(name, () => {
      let now = 0;
      const tables = new Tables({ venue: 'club', clock: () => now });
      tables.receive(topic('t1'), bytes(withSeq(1)));
      for (const [client, payload, retained, at] of messages) {
        now = at;
        tables.receive(status(client), payload, { retained });
      }
      assert.deepEqual(tables.linkOf(tables.byName.get('t1')), link);
    });
  }
  await t.test('a status that is not one is refused', () => {
    const tables = new Tables({ venue: 'club' });
    for (const payload of ['online', '{"status":"gone"}', '[]', '\u00ff'])
      assert.equal(tables.receive(status('a'), payload).outcome, 'refused', payload);
  });
});

test("a finished match leaves the live grid after the venue's time, and its result stays", () => {
  let now = 1767261600000;
  const tables = new Tables({ venue: 'club', clock: () => now });
  tables.receive('kestrelmark/club/venue', '{"clearAfter":60}');
  const done = { ...finishedState(), time: now };
  tables.receive(topic('t1'), bytes(done));
  tables.receive('kestrelmark/club/results/t1/m-1', bytes(done));
  now += 60000;
  assert.equal(tables.isCleared(tables.byName.get('t1'), now), false);
  // A repeat of the final state after a reconnect does not start the time again.
  tables.receive(topic('t1'), bytes({ ...done, seq: done.seq + 1 }));
  now += 1;
  assert.equal(tables.isCleared(tables.byName.get('t1'), now), true);
  assert.deepEqual(
    tables.resultList().map((r) => [r.table, r.id]),
    [['t1', 'm-1']]
  );
});

test('results: newest first, only finished matches, cleared by an empty message', () => {
  const tables = new Tables({ venue: 'club' });
  const result = (table, id, time) => [`kestrelmark/club/results/${table}/${id}`, bytes({ ...finishedState(), time })];
  const outcomes = [
    result('t1', 'a', 1000),
    result('t2', 'b', 3000),
    result('t1', 'c', 2000),
    [`kestrelmark/club/results/t3/d`, bytes(singlesState())],
    [`kestrelmark/club/results/t3/e`, bytes('{')],
    [`kestrelmark/club/results/t1/a`, new Uint8Array()],
  ].map(([tp, payload]) => tables.receive(tp, payload).outcome);
  assert.deepEqual(outcomes, ['shown', 'shown', 'shown', 'refused', 'refused', 'removed']);
  assert.deepEqual(
    tables.resultList().map((r) => r.id),
    ['b', 'c']
  );
});

test('tables are ordered by their numbers', () => {
  const names = ['table 10', 'Table 2', 'table 1', 'court b', 'table 2a'];
  assert.deepEqual(names.sort(compareTables), ['court b', 'table 1', 'Table 2', 'table 2a', 'table 10']);
});
