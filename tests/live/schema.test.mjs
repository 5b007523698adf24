// The message formats: the JSON Schemas, the board's own validator against them, the test
// publisher's messages, the examples in the docs, and the rule for venue and table names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { stateError } from '../../spectators/src/validate.js';
import { levelError } from '../../spectators/src/topic.js';
import { Match, playedMatch, apply, random } from './match.mjs';
import {
  stateSchemaValid,
  eventSchemaValid,
  schemaErrors,
  singlesState,
  doublesState,
  finishedState,
  edited,
  repo,
} from './lib/schemas.mjs';

const long = (n) => '🏓'.repeat(n); // one code point, two UTF-16 units

/** A state as version 2 writes it: with the match's id and the client. */
const v2 = (state, edit = () => {}) =>
  edited({ ...state, v: 2, match: '5f0c2a9e41b7d3c8', client: 'kestrelmark/0.1' }, edit);

const stateCases = [
  ['singles in play', singlesState(), true],
  ['version 2, singles in play', v2(singlesState()), true],
  ['version 2, finished', v2(finishedState()), true],
  ['version 2 without its match', v2(singlesState(), (m) => void delete m.match), false],
  ['version 2 without its client', v2(doublesState(), (m) => void delete m.client), false],
  ['version 1 with a match', { ...singlesState(), match: 'abc' }, false],
  ['version 1 with a client', { ...singlesState(), client: 'x/1' }, false],
  ['version 3', v2(singlesState(), (m) => void (m.v = 3)), false],
  ['a match id with "/"', v2(singlesState(), (m) => void (m.match = 'a/b')), false],
  ['a match id of 64 characters', v2(singlesState(), (m) => void (m.match = 'a'.repeat(64))), true],
  ['a match id of 65 characters', v2(singlesState(), (m) => void (m.match = 'a'.repeat(65))), false],
  ['an empty match id', v2(singlesState(), (m) => void (m.match = '')), false],
  ['a match id as a number', v2(singlesState(), (m) => void (m.match = 17)), false],
  ['a client with a space', v2(singlesState(), (m) => void (m.client = 'kestrel mark/1')), false],
  ['a client beyond ASCII', v2(singlesState(), (m) => void (m.client = 'kestrelmärk/1')), false],
  [
    'version 2 with the expedite system in',
    v2(singlesState(), (m) => void (m.expedite = { set: 2, returns: 7 })),
    true,
  ],
  ['version 1 with the expedite system', { ...singlesState(), expedite: { set: 1, returns: 0 } }, false],
  ['the expedite system in an 8th set', v2(singlesState(), (m) => void (m.expedite = { set: 8, returns: 0 })), false],
  ['14 good returns', v2(singlesState(), (m) => void (m.expedite = { set: 1, returns: 14 })), false],
  ['the expedite system without its returns', v2(singlesState(), (m) => void (m.expedite = { set: 1 })), false],
  ['the expedite system as null', v2(singlesState(), (m) => void (m.expedite = null)), false],
  [
    'version 2 with a card',
    v2(singlesState(), (m) => void (m.cards = [{ side: 2, card: 'yellowRed1', set: 1, score: [3, 5], seconds: 252 }])),
    true,
  ],
  [
    'version 1 with a card',
    { ...singlesState(), cards: [{ side: 2, card: 'yellowRed1', set: 1, score: [3, 5], seconds: 252 }] },
    false,
  ],
  ['an empty list of cards', v2(singlesState(), (m) => void (m.cards = [])), false],
  [
    'a card of no kind',
    v2(
      singlesState(),
      (m) => void (m.cards = [{ ...{ side: 2, card: 'yellowRed1', set: 1, score: [3, 5], seconds: 252 }, card: 'red' }])
    ),
    false,
  ],
  [
    'a card without its time',
    v2(singlesState(), (m) => void (m.cards = [{ side: 1, card: 'yellow', set: 1, score: [0, 0] }])),
    false,
  ],
  ['an awarded match', v2(finishedState(), (m) => void (m.awarded = true)), true],
  ['awarded false', v2(finishedState(), (m) => void (m.awarded = false)), false],
  ['version 1 awarded', { ...finishedState(), awarded: true }, false],
  ['doubles with a time-out running and an empty partner', doublesState(), true],
  ['finished match', finishedState(), true],
  [
    'no server known yet',
    edited(singlesState(), (m) => {
      m.serve = null;
    }),
    true,
  ],
  [
    'empty names',
    edited(singlesState(), (m) => {
      m.sides[0].name = '';
      m.serve.receiver = '';
    }),
    true,
  ],
  [
    'name of 100 characters outside the BMP',
    edited(singlesState(), (m) => {
      m.sides[0].name = long(100);
    }),
    true,
  ],
  [
    'markup in a name is only text',
    edited(singlesState(), (m) => {
      m.sides[0].name = '<img src=x onerror=alert(1)>';
    }),
    true,
  ],
  [
    'best of seven in its seventh set',
    edited(singlesState(), (m) => {
      m.setCount = 7;
      m.set = 7;
      m.sides[0].sets = 3;
      m.sides[1].sets = 3;
      m.sets = Array.from({ length: 6 }, () => ({ score: [11, 9], seconds: 1 }));
    }),
    true,
  ],
  [
    'integral float seq',
    edited(singlesState(), (m) => {
      m.seq = 42.0;
    }),
    true,
  ],
  [
    'time-out with 0 s left',
    edited(doublesState(), (m) => {
      m.timeOut.secondsLeft = 0;
    }),
    true,
  ],
  [
    'largest seq',
    edited(singlesState(), (m) => {
      m.seq = Number.MAX_SAFE_INTEGER;
    }),
    true,
  ],

  ['not an object: array', [singlesState()], false],
  ['not an object: null', null, false],
  ['not an object: text', 'state', false],
  [
    'version 2',
    edited(singlesState(), (m) => {
      m.v = 2;
    }),
    false,
  ],
  [
    'seq 0',
    edited(singlesState(), (m) => {
      m.seq = 0;
    }),
    false,
  ],
  [
    'seq fractional',
    edited(singlesState(), (m) => {
      m.seq = 4.5;
    }),
    false,
  ],
  [
    'seq as text',
    edited(singlesState(), (m) => {
      m.seq = '43';
    }),
    false,
  ],
  [
    'seq beyond exact integers',
    edited(singlesState(), (m) => {
      m.seq = 2 ** 53;
    }),
    false,
  ],
  [
    'time negative',
    edited(singlesState(), (m) => {
      m.time = -1;
    }),
    false,
  ],
  [
    'time as RFC 3339 text',
    edited(singlesState(), (m) => {
      m.time = '2026-01-01T10:00:00Z';
    }),
    false,
  ],
  [
    'unknown match type',
    edited(singlesState(), (m) => {
      m.type = 'triples';
    }),
    false,
  ],
  [
    'set count 2',
    edited(singlesState(), (m) => {
      m.setCount = 2;
    }),
    false,
  ],
  [
    'set 0',
    edited(singlesState(), (m) => {
      m.set = 0;
    }),
    false,
  ],
  [
    'set beyond the set count',
    edited(singlesState(), (m) => {
      m.setCount = 3;
      m.set = 4;
    }),
    false,
  ],
  [
    'more sets won than the match needs',
    edited(singlesState(), (m) => {
      m.setCount = 3;
      m.set = 3;
      m.sides[0].sets = 3;
    }),
    false,
  ],
  [
    'more finished sets than the match has',
    edited(finishedState(), (m) => {
      m.sets.push({ score: [11, 0], seconds: 1 });
    }),
    false,
  ],
  [
    'one side',
    edited(singlesState(), (m) => {
      m.sides.pop();
    }),
    false,
  ],
  [
    'three sides',
    edited(singlesState(), (m) => {
      m.sides.push(m.sides[0]);
    }),
    false,
  ],
  [
    'sides as an object',
    edited(singlesState(), (m) => {
      m.sides = { 0: m.sides[0], 1: m.sides[1] };
    }),
    false,
  ],
  [
    'score negative',
    edited(singlesState(), (m) => {
      m.sides[1].score = -1;
    }),
    false,
  ],
  [
    'score 100',
    edited(singlesState(), (m) => {
      m.sides[1].score = 100;
    }),
    false,
  ],
  [
    'score as text',
    edited(singlesState(), (m) => {
      m.sides[1].score = '5';
    }),
    false,
  ],
  [
    'name not text',
    edited(singlesState(), (m) => {
      m.sides[0].name = 7;
    }),
    false,
  ],
  [
    'name of 101 characters',
    edited(singlesState(), (m) => {
      m.sides[0].name = long(101);
    }),
    false,
  ],
  [
    'partner missing in doubles',
    edited(doublesState(), (m) => {
      delete m.sides[1].partner;
    }),
    false,
  ],
  [
    'partner in singles',
    edited(singlesState(), (m) => {
      m.sides[0].partner = 'X';
    }),
    false,
  ],
  [
    'time-out used as 1',
    edited(singlesState(), (m) => {
      m.sides[0].timeOutUsed = 1;
    }),
    false,
  ],
  [
    'unknown field',
    edited(singlesState(), (m) => {
      m.colour = 'red';
    }),
    false,
  ],
  [
    'unknown field in a side',
    edited(singlesState(), (m) => {
      m.sides[0].club = 'TTC';
    }),
    false,
  ],
  ['__proto__ field', JSON.parse(JSON.stringify(singlesState()).replace('{', '{"__proto__":{"over":true},')), false],
  [
    'missing field',
    edited(singlesState(), (m) => {
      delete m.setSeconds;
    }),
    false,
  ],
  [
    'serve side 3',
    edited(singlesState(), (m) => {
      m.serve.side = 3;
    }),
    false,
  ],
  [
    'serve without receiver',
    edited(singlesState(), (m) => {
      delete m.serve.receiver;
    }),
    false,
  ],
  [
    'serve as a side number',
    edited(singlesState(), (m) => {
      m.serve = 2;
    }),
    false,
  ],
  [
    'finished set with three scores',
    edited(singlesState(), (m) => {
      m.sets[0].score.push(0);
    }),
    false,
  ],
  [
    'finished set with fractional seconds',
    edited(singlesState(), (m) => {
      m.sets[0].seconds = 1.5;
    }),
    false,
  ],
  [
    'set clock negative',
    edited(singlesState(), (m) => {
      m.setSeconds = -3;
    }),
    false,
  ],
  [
    'time-out of 61 s',
    edited(doublesState(), (m) => {
      m.timeOut.secondsLeft = 61;
    }),
    false,
  ],
  [
    'time-out seconds as text',
    edited(doublesState(), (m) => {
      m.timeOut.secondsLeft = '40';
    }),
    false,
  ],
  [
    'time-out of side 0',
    edited(doublesState(), (m) => {
      m.timeOut.side = 0;
    }),
    false,
  ],
  [
    'over without winner',
    edited(finishedState(), (m) => {
      m.winner = null;
    }),
    false,
  ],
  [
    'winner before the end',
    edited(singlesState(), (m) => {
      m.winner = 1;
    }),
    false,
  ],
  [
    'over as text',
    edited(finishedState(), (m) => {
      m.over = 'true';
    }),
    false,
  ],
];

test('state messages: the schema and the board agree on each case', async (t) => {
  for (const [name, message, valid] of stateCases) {
    await t.test(name, () => {
      assert.equal(stateSchemaValid(message), valid, `schema: ${schemaErrors(stateSchemaValid)}`);
      const error = stateError(message);
      assert.equal(error === null, valid, `board: ${error}`);
      if (!valid) assert.match(error, /\S/);
    });
  }
});

// Values that break a field in most of the ways a sender can get one wrong.
const replacements = [
  null,
  true,
  false,
  0,
  1,
  2,
  3,
  7,
  8,
  -1,
  0.5,
  60,
  61,
  99,
  100,
  1e300,
  '',
  '1',
  'doubles',
  'singles',
  [],
  [0, 0],
  [1, 2, 3],
  {},
  { side: 1 },
];

/** Every path to a value inside `value`, as a list of keys. */
function paths(value, prefix = []) {
  if (typeof value !== 'object' || value === null) return [prefix];
  const inner = Object.keys(value).flatMap((k) => paths(value[k], [...prefix, k]));
  return [prefix, ...inner];
}

test('state messages: the schema and the board agree on thousands of broken ones', () => {
  const next = random(2024);
  const pick = (list) => list[Math.floor(next() * list.length)];
  let refused = 0;
  const bases = [
    singlesState(),
    doublesState(),
    finishedState(),
    v2(doublesState()),
    v2(finishedState()),
    v2(singlesState(), (m) => void (m.expedite = { set: 1, returns: 12 })),
    v2(finishedState(), (m) => {
      m.awarded = true;
      m.cards = [{ side: 2, card: 'yellowRed1', set: 1, score: [3, 5], seconds: 252 }];
    }),
  ];
  for (let i = 0; i < 3000; i++) {
    const message = structuredClone(pick(bases));
    for (let edits = 1 + Math.floor(next() * 2); edits > 0; edits--) {
      const path = pick(paths(message).filter((p) => p.length > 0));
      const parent = path.slice(0, -1).reduce((v, k) => v[k], message);
      const key = path.at(-1);
      const how = next();
      if (how < 0.15 && !Array.isArray(parent)) delete parent[key];
      else if (how < 0.25 && !Array.isArray(parent)) parent[`extra${i}`] = 1;
      else parent[key] = structuredClone(pick(replacements));
    }
    const bySchema = stateSchemaValid(message);
    const byBoard = stateError(message);
    assert.equal(
      byBoard === null,
      bySchema,
      `${JSON.stringify(message)}\nschema: ${schemaErrors(stateSchemaValid)}\nboard: ${byBoard}`
    );
    if (!bySchema) refused += 1;
  }
  assert.ok(refused > 2000, `only ${refused} of the broken messages were refused`);
});

const eventCases = [
  ['point', { kind: 'point', side: 1, set: 2, score: [5, 3] }, true],
  ['take-back', { kind: 'takeBack', side: 2, set: 1, score: [0, 0] }, true],
  ['set end', { kind: 'setEnd', set: 3, score: [12, 10], winner: 1, seconds: 700, sets: [2, 1] }, true],
  ['time-out start', { kind: 'timeOut', side: 2, phase: 'start' }, true],
  ['time-out end', { kind: 'timeOut', side: 2, phase: 'end' }, true],
  ['match end', { kind: 'matchEnd', winner: 2, sets: [1, 3] }, true],
  ['unknown kind', { kind: 'let', side: 1 }, false],
  ['point without side', { kind: 'point', set: 1, score: [1, 0] }, false],
  ['point with a field of another kind', { kind: 'point', side: 1, set: 1, score: [1, 0], phase: 'start' }, false],
  ['set end without duration', { kind: 'setEnd', set: 1, score: [11, 3], winner: 1, sets: [1, 0] }, false],
  ['time-out with unknown phase', { kind: 'timeOut', side: 1, phase: 'pause' }, false],
  ['match end with winner 0', { kind: 'matchEnd', winner: 0, sets: [0, 0] }, false],
  ['score with one number', { kind: 'point', side: 1, set: 1, score: [1] }, false],
];

test('event messages: each case against the schema', async (t) => {
  for (const [name, body, valid] of eventCases) {
    await t.test(name, () => {
      assert.equal(
        eventSchemaValid({ v: 1, seq: 3, time: 1767261600000, ...body }),
        valid,
        schemaErrors(eventSchemaValid)
      );
    });
  }
  await t.test('without seq', () => {
    assert.equal(eventSchemaValid({ v: 1, time: 0, kind: 'timeOut', side: 1, phase: 'end' }), false);
  });
});

test('version 2 events: the match id, and the undone set', async (t) => {
  const stamp = { v: 2, seq: 3, match: '5f0c2a9e41b7d3c8', time: 1767261600000 };
  const cases = [
    ['a point', { ...stamp, kind: 'point', side: 1, set: 2, score: [5, 3] }, true],
    ['a set undone', { ...stamp, kind: 'undo', set: 3, score: [10, 9], sets: [1, 1] }, true],
    ['the deciding set undone', { ...stamp, kind: 'undo', set: 1, score: [20, 21], sets: [0, 0] }, true],
    ['without its match', { ...stamp, match: undefined, kind: 'timeOut', side: 1, phase: 'end' }, false],
    ['a match id with "+"', { ...stamp, match: 'a+b', kind: 'timeOut', side: 1, phase: 'end' }, false],
    ['an undo in version 1', { v: 1, seq: 3, time: 0, kind: 'undo', set: 1, score: [10, 9], sets: [0, 0] }, false],
    ['a match in version 1', { v: 1, seq: 3, match: 'abc', time: 0, kind: 'timeOut', side: 1, phase: 'end' }, false],
    ['an undo without its score', { ...stamp, kind: 'undo', set: 3, sets: [1, 1] }, false],
    ['an undo with a winner', { ...stamp, kind: 'undo', set: 3, score: [10, 9], sets: [1, 1], winner: 1 }, false],
    ['version 3', { ...stamp, v: 3, kind: 'timeOut', side: 1, phase: 'end' }, false],
  ];
  for (const [name, message, valid] of cases) {
    await t.test(name, () => {
      assert.equal(eventSchemaValid(JSON.parse(JSON.stringify(message))), valid, schemaErrors(eventSchemaValid));
    });
  }
});

test('every state and event of played matches is valid', async (t) => {
  const plays = [
    ['singles best of five with time-out', { seed: 3, setCount: 5, timeOutSide: 2 }, 'singles'],
    ['doubles best of three', { seed: 11, setCount: 3, bias: 0.4 }, 'doubles'],
    ['singles best of one, one-sided', { seed: 5, setCount: 1, bias: 0.9 }, 'singles'],
    ['singles best of seven', { seed: 8, setCount: 7 }, 'singles'],
  ];
  for (const [name, options, type] of plays) {
    await t.test(name, () => {
      const match = new Match({ type, setCount: options.setCount, now: 0 });
      const kinds = new Set();
      let now = 0;
      let seq = 0;
      const check = (events) => {
        now += 17000;
        seq += 1;
        for (const stamp of [
          { v: 1, seq, time: now },
          { v: 2, seq, match: 'abc123', time: now },
        ]) {
          const state = { ...match.state(now), ...stamp, ...(stamp.v === 2 ? { client: 'kestrelmark/0.1' } : {}) };
          assert.ok(stateSchemaValid(state), `${JSON.stringify(state)}: ${schemaErrors(stateSchemaValid)}`);
          assert.equal(stateError(state), null);
          for (const event of events) {
            kinds.add(event.kind);
            assert.ok(eventSchemaValid({ ...stamp, ...event }), schemaErrors(eventSchemaValid));
          }
        }
      };
      check([]);
      for (const step of playedMatch(options)) check(apply(match, step, now));
      assert.ok(match.over);
      assert.ok(kinds.has('point') && kinds.has('setEnd') && kinds.has('matchEnd'), [...kinds].join());
      if (options.timeOutSide) assert.ok(kinds.has('timeOut'));
    });
  }
});

test('venue and table names: one topic level each', async (t) => {
  const cases = [
    ['club-night', null],
    ['Table 3', null],
    ['Halle Süd · 12', null],
    ['$hall', null],
    ['', 'is empty'],
    ['a+b', 'contains "+"'],
    ['#1', 'contains "#"'],
    ['hall/3', 'contains "/"'],
    ['t\u00003', 'contains NUL'],
    ['t\u00013', 'contains a control character'],
    ['tab\there', 'contains a control character'],
    ['line\nfeed', 'contains a control character'],
    ['esc\u001b[31m', 'contains a control character'],
    ['del\u007f', 'contains a control character'],
    ['next line \u0085', 'contains a control character'],
    ['no-break\u00a0space', null],
    ['\ud800', 'is not valid text'],
  ];
  for (const [name, error] of cases) {
    await t.test(JSON.stringify(name), () => assert.equal(levelError(name), error));
  }
});

test('the JSON examples of docs/live.md are valid', () => {
  const text = readFileSync(`${repo}docs/live.md`, 'utf8');
  const examples = [...text.matchAll(/```json\n([\s\S]*?)```/g)].map((m) => JSON.parse(m[1]));
  assert.ok(examples.length >= 3);
  for (const example of examples) {
    const validate = 'kind' in example ? eventSchemaValid : stateSchemaValid;
    assert.ok(validate(example), `${JSON.stringify(example)}: ${schemaErrors(validate)}`);
    if (!('kind' in example)) assert.equal(stateError(example), null);
  }
});
