// Topics of the live scores, under kestrelmark/<venue>/: <table>/state (retained),
// <table>/events, <table>/status/<connection> (retained, each scorer connection's Last Will),
// results/<table>/<match id> (retained) and venue (retained, the venue's settings).

export const ROOT = 'kestrelmark';

/**
 * Returns null when `name` can be a venue or table, that is one topic level, or why not.
 * MQTT gives + and # a meaning in subscriptions and / separates levels; NUL is not allowed in a
 * topic at all, and other control characters have no place in a name. An empty level would
 * make a topic that a "+" of another table also matches.
 */
export function levelError(name) {
  if (typeof name !== 'string' || name.length === 0) return 'is empty';
  for (const [ch, what] of [
    ['+', '"+"'],
    ['#', '"#"'],
    ['/', '"/"'],
    ['\0', 'NUL'],
  ]) {
    if (name.includes(ch)) return `contains ${what}`;
  }
  // C0, DEL and C1.
  if (/[\u0001-\u001f\u007f-\u009f]/.test(name)) return 'contains a control character';
  if (name.isWellFormed && !name.isWellFormed()) return 'is not valid text';
  return null;
}

export function stateTopic(venue, table) {
  return `${ROOT}/${venue}/${table}/state`;
}

export function venueTopic(venue) {
  return `${ROOT}/${venue}/venue`;
}

export function resultTopic(venue, table, id) {
  return `${ROOT}/${venue}/results/${table}/${id}`;
}

/** What the board subscribes to for a venue. */
export function venueFilters(venue) {
  return [stateTopic(venue, '+'), `${ROOT}/${venue}/+/status/+`, venueTopic(venue), `${ROOT}/${venue}/results/+/+`];
}

export function venueStateFilter(venue) {
  return stateTopic(venue, '+');
}

/**
 * What a topic of `venue` is: { kind: 'state', table }, { kind: 'status', table, client },
 * { kind: 'venue' }, { kind: 'result', table, id }, or null when it is none of the venue's.
 */
export function topicOf(topic, venue) {
  const prefix = `${ROOT}/${venue}/`;
  if (!topic.startsWith(prefix)) return null;
  const levels = topic.slice(prefix.length).split('/');
  const sound = (...names) => names.every((n) => levelError(n) === null);
  if (levels.length === 1 && levels[0] === 'venue') return { kind: 'venue' };
  if (levels.length === 2 && levels[1] === 'state' && sound(levels[0])) return { kind: 'state', table: levels[0] };
  if (levels.length === 3 && levels[1] === 'status' && sound(levels[0], levels[2])) {
    return { kind: 'status', table: levels[0], client: levels[2] };
  }
  if (levels.length === 3 && levels[0] === 'results' && sound(levels[1], levels[2])) {
    return { kind: 'result', table: levels[1], id: levels[2] };
  }
  return null;
}

/** The table of a state topic of `venue`, or null when the topic is not one. */
export function tableOfStateTopic(topic, venue) {
  const at = topicOf(topic, venue);
  return at?.kind === 'state' ? at.table : null;
}
