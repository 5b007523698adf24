// Topics of the live scores: kestrelmark/<venue>/<table>/state (retained) and .../events.

export const ROOT = 'kestrelmark';

/**
 * Returns null when `name` can be a venue or table, that is one topic level, or why not.
 * MQTT gives + and # a meaning in subscriptions and / separates levels; NUL is not allowed in a
 * topic at all. An empty level would make a topic that a "+" of another table also matches.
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
  if (name.isWellFormed && !name.isWellFormed()) return 'is not valid text';
  return null;
}

export function stateTopic(venue, table) {
  return `${ROOT}/${venue}/${table}/state`;
}

export function venueStateFilter(venue) {
  return stateTopic(venue, '+');
}

/** The table of a state topic of `venue`, or null when the topic is not one. */
export function tableOfStateTopic(topic, venue) {
  const prefix = `${ROOT}/${venue}/`;
  if (!topic.startsWith(prefix) || !topic.endsWith('/state')) return null;
  const table = topic.slice(prefix.length, -'/state'.length);
  return levelError(table) === null ? table : null;
}
