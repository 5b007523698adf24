// What the board knows of each table: the newest valid state message of each, taken from raw
// MQTT messages. Nothing that arrives can throw out of here or replace a table's state with a
// worse one: a message is shown only if it is small enough, valid UTF-8 JSON, valid against the
// state schema and newer (by seq) than the one shown.

import { stateError } from './validate.js';
import { tableOfStateTopic } from './topic.js';

/** A full seven-set doubles state is under 2 KB; anything far larger is not ours. */
export const MAX_MESSAGE_BYTES = 16 * 1024;

export const DEFAULT_STALE_SECONDS = 300;

const decoder = new TextDecoder('utf-8', { fatal: true });
const encoder = new TextEncoder();

export class Tables {
  constructor({ venue, staleSeconds = DEFAULT_STALE_SECONDS }) {
    this.venue = venue;
    this.staleMs = staleSeconds * 1000;
    /** table name -> { state, refused } */
    this.byName = new Map();
    this.refused = 0;
  }

  /**
   * Takes one message. Returns { table, outcome, reason }, outcome one of "shown", "removed",
   * "old" (duplicate or older seq), "refused" (bad message) or "ignored" (not a table's state).
   */
  receive(topic, payload) {
    const table = tableOfStateTopic(String(topic), this.venue);
    if (table === null) return { table: null, outcome: 'ignored', reason: 'not a state topic' };
    let bytes = payload;
    if (typeof payload === 'string') bytes = encoder.encode(payload);
    else if (!(payload instanceof Uint8Array)) return this.#refuse(table, 'not a message body');
    if (bytes.length === 0) {
      // An empty retained message is how MQTT clears a topic: the table is gone.
      const had = this.byName.delete(table);
      return { table, outcome: had ? 'removed' : 'ignored', reason: 'cleared' };
    }
    const { state, error } = parseState(bytes);
    if (error) return this.#refuse(table, error);
    const entry = this.byName.get(table);
    if (entry && state.seq <= entry.state.seq) {
      return { table, outcome: 'old', reason: `seq ${state.seq} after ${entry.state.seq}` };
    }
    this.byName.set(table, { state, refused: entry ? entry.refused : 0 });
    return { table, outcome: 'shown', reason: '' };
  }

  #refuse(table, reason) {
    this.refused += 1;
    const entry = this.byName.get(table);
    if (entry) entry.refused += 1;
    return { table, outcome: 'refused', reason };
  }

  /** A table is stale when its match is not over and its newest state is older than the limit. */
  isStale(state, now) {
    return !state.over && now - state.time > this.staleMs;
  }
}

/** Reads a state message from its bytes: { state } or { error }. */
export function parseState(bytes) {
  if (bytes.length > MAX_MESSAGE_BYTES) return { error: `larger than ${MAX_MESSAGE_BYTES} bytes` };
  let state;
  try {
    state = JSON.parse(decoder.decode(bytes));
  } catch {
    return { error: 'not UTF-8 JSON text' };
  }
  const error = stateError(state);
  return error ? { error } : { state };
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

/** The order of the board's cards: "table 2" before "table 10". */
export function compareTables(a, b) {
  return collator.compare(a, b) || (a < b ? -1 : a > b ? 1 : 0);
}
