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
      assert.equal(result.tables.byName.get('t1')?.state.seq ?? null, seq);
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

test('a table is stale from its own message time, and a finished one never', async (t) => {
  const tables = new Tables({ venue: 'club', staleSeconds: 60 });
  const now = 1767261600000;
  const cases = [
    ['just sent', singlesState(), now, false],
    ['60 s old', singlesState(), now + 60000, false],
    ['61 s old', singlesState(), now + 61000, true],
    ['sent from a clock ahead of ours', singlesState(), now - 3600000, false],
    ['finished an hour ago', finishedState(), now + 3600000, false],
  ];
  for (const [name, state, at, stale] of cases) {
    await t.test(name, () => assert.equal(tables.isStale({ ...state, time: now }, at), stale));
  }
});

test('tables are ordered by their numbers', () => {
  const names = ['table 10', 'Table 2', 'table 1', 'court b', 'table 2a'];
  assert.deepEqual(names.sort(compareTables), ['court b', 'table 1', 'Table 2', 'table 2a', 'table 10']);
});
