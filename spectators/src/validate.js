// Checks a parsed state message against docs/live-state.schema.json by hand, so that the page
// carries no schema engine. It accepts exactly what the schema accepts (tests/live compares the two
// on a table of messages and on mutations of valid ones) and names the first field it refuses.

const MAX_SEQ = Number.MAX_SAFE_INTEGER;
const MAX_TIME = 8640000000000000;
const MAX_SECONDS = 8640000;
const MAX_NAME = 100;
const SET_COUNTS = [1, 3, 5, 7];

const STATE_KEYS = [
  'v',
  'seq',
  'match',
  'time',
  'client',
  'type',
  'setCount',
  'set',
  'sides',
  'serve',
  'sets',
  'setSeconds',
  'timeOut',
  'over',
  'winner',
];
const SIDE_KEYS = ['name', 'partner', 'sets', 'score', 'timeOutUsed'];
const SIDE_REQUIRED = ['name', 'sets', 'score', 'timeOutUsed'];

class Refusal extends Error {}

function fail(path, what) {
  throw new Refusal(`${path}: ${what}`);
}

function isObject(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function object(value, path, keys, required) {
  if (!isObject(value)) fail(path, 'not an object');
  for (const key of Object.keys(value)) {
    if (!keys.includes(key)) fail(path, `unknown field "${key.slice(0, 40)}"`);
  }
  for (const key of required) {
    if (!Object.prototype.hasOwnProperty.call(value, key)) fail(path, `missing "${key}"`);
  }
}

function integer(value, path, min, max) {
  if (!Number.isInteger(value) || value < min || value > max) {
    fail(path, `not an integer from ${min} to ${max}`);
  }
}

function name(value, path) {
  if (typeof value !== 'string') fail(path, 'not a text');
  // The schema's maxLength counts code points, not UTF-16 units.
  let length = 0;
  for (const _ of value) {
    if (++length > MAX_NAME) fail(path, `longer than ${MAX_NAME} characters`);
  }
}

function side(value, path) {
  if (value !== 1 && value !== 2) fail(path, 'not 1 or 2');
}

function boolean(value, path) {
  if (typeof value !== 'boolean') fail(path, 'not true or false');
}

// Version 2's additions: a match id (one topic level) and the publishing program.
const V2_KEYS = ['match', 'client'];
// Version 2's fields that a message has only at times: the expedite system once it is in, the
// cards once one is given, the award of a match by the referee.
const V2_OPTIONAL = ['expedite', 'cards', 'awarded'];
const CARDS = ['yellow', 'yellowRed1', 'yellowRed2', 'referee'];
const MATCH_ID = /^[0-9A-Za-z_-]{1,64}$/;
const CLIENT = /^[!-~]{1,64}$/;

function checkState(m) {
  if (!isObject(m)) fail('message', 'not an object');
  if (m.v !== 1 && m.v !== 2) fail('v', 'not 1 or 2');
  const required = m.v === 2 ? STATE_KEYS : STATE_KEYS.filter((k) => !V2_KEYS.includes(k));
  object(m, 'message', m.v === 2 ? [...STATE_KEYS, ...V2_OPTIONAL] : required, required);
  integer(m.seq, 'seq', 1, MAX_SEQ);
  if (m.v === 2) {
    if (typeof m.match !== 'string' || !MATCH_ID.test(m.match)) fail('match', 'not 1 to 64 letters, digits, - or _');
    if (typeof m.client !== 'string' || !CLIENT.test(m.client))
      fail('client', 'not 1 to 64 printable ASCII characters');
  }
  integer(m.time, 'time', 0, MAX_TIME);
  if (m.type !== 'singles' && m.type !== 'doubles') fail('type', 'not "singles" or "doubles"');
  if (!SET_COUNTS.includes(m.setCount)) fail('setCount', 'not 1, 3, 5 or 7');
  const setCount = m.setCount;
  const toWin = (setCount + 1) / 2;
  integer(m.set, 'set', 1, setCount);

  if (!Array.isArray(m.sides) || m.sides.length !== 2) fail('sides', 'not a list of two sides');
  m.sides.forEach((s, i) => {
    const path = `sides[${i}]`;
    object(s, path, SIDE_KEYS, SIDE_REQUIRED);
    name(s.name, `${path}.name`);
    const hasPartner = Object.prototype.hasOwnProperty.call(s, 'partner');
    if (m.type === 'doubles' && !hasPartner) fail(path, 'missing "partner" in doubles');
    if (m.type === 'singles' && hasPartner) fail(path, '"partner" in singles');
    if (hasPartner) name(s.partner, `${path}.partner`);
    integer(s.sets, `${path}.sets`, 0, Math.min(4, toWin));
    integer(s.score, `${path}.score`, 0, 99);
    boolean(s.timeOutUsed, `${path}.timeOutUsed`);
  });

  if (m.serve !== null) {
    object(m.serve, 'serve', ['side', 'server', 'receiver'], ['side', 'server', 'receiver']);
    side(m.serve.side, 'serve.side');
    name(m.serve.server, 'serve.server');
    name(m.serve.receiver, 'serve.receiver');
  }

  if (!Array.isArray(m.sets) || m.sets.length > setCount) {
    fail('sets', `not a list of at most ${setCount} sets`);
  }
  m.sets.forEach((s, i) => {
    const path = `sets[${i}]`;
    object(s, path, ['score', 'seconds'], ['score', 'seconds']);
    if (!Array.isArray(s.score) || s.score.length !== 2) fail(`${path}.score`, 'not two scores');
    integer(s.score[0], `${path}.score[0]`, 0, 99);
    integer(s.score[1], `${path}.score[1]`, 0, 99);
    integer(s.seconds, `${path}.seconds`, 0, MAX_SECONDS);
  });

  integer(m.setSeconds, 'setSeconds', 0, MAX_SECONDS);

  if (m.timeOut !== null) {
    object(m.timeOut, 'timeOut', ['side', 'secondsLeft'], ['side', 'secondsLeft']);
    side(m.timeOut.side, 'timeOut.side');
    const left = m.timeOut.secondsLeft;
    if (typeof left !== 'number' || !(left >= 0 && left <= 60)) {
      fail('timeOut.secondsLeft', 'not a number from 0 to 60');
    }
  }

  if (Object.prototype.hasOwnProperty.call(m, 'expedite')) {
    object(m.expedite, 'expedite', ['set', 'returns'], ['set', 'returns']);
    integer(m.expedite.set, 'expedite.set', 1, 7);
    integer(m.expedite.returns, 'expedite.returns', 0, 13);
  }
  if (Object.prototype.hasOwnProperty.call(m, 'cards')) {
    if (!Array.isArray(m.cards) || m.cards.length < 1 || m.cards.length > 64)
      fail('cards', 'not a list of 1 to 64 cards');
    m.cards.forEach((c, i) => {
      const path = `cards[${i}]`;
      object(c, path, ['side', 'card', 'set', 'score', 'seconds'], ['side', 'card', 'set', 'score', 'seconds']);
      side(c.side, `${path}.side`);
      if (!CARDS.includes(c.card)) fail(`${path}.card`, 'not a card');
      integer(c.set, `${path}.set`, 1, 7);
      if (!Array.isArray(c.score) || c.score.length !== 2) fail(`${path}.score`, 'not two scores');
      integer(c.score[0], `${path}.score[0]`, 0, 99);
      integer(c.score[1], `${path}.score[1]`, 0, 99);
      integer(c.seconds, `${path}.seconds`, 0, MAX_SECONDS);
    });
  }
  if (Object.prototype.hasOwnProperty.call(m, 'awarded') && m.awarded !== true) fail('awarded', 'not true');

  boolean(m.over, 'over');
  if (m.over) side(m.winner, 'winner');
  else if (m.winner !== null) fail('winner', 'not null before the match is over');
}

/** Returns null when `message` is a valid state message, or why it is not. */
export function stateError(message) {
  try {
    checkState(message);
    return null;
  } catch (e) {
    if (e instanceof Refusal) return e.message;
    throw e;
  }
}
