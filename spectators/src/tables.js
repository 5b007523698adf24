// What the board knows of each table: the newest valid state message of each, taken from raw
// MQTT messages, when the board received it (by the board's own clock: a phone's clock may be
// wrong), and how each scorer's connection to the table stands; the venue's settings; the
// finished matches' results. Nothing that arrives can throw out of here or replace a table's
// state with a worse one: a message is shown only if it is small enough, valid UTF-8 JSON, valid
// against the state schema and newer (by seq, or a new match) than the one shown.

import { stateError } from './validate.js';
import { topicOf } from './topic.js';

/** A full seven-set doubles state is under 2 KB; anything far larger is not ours. */
export const MAX_MESSAGE_BYTES = 16 * 1024;

/** The venue's settings until it says otherwise (scripts/broker.sh publishes them). */
export const DEFAULT_STALE_SECONDS = 120;
export const DEFAULT_CLEAR_AFTER_SECONDS = 600;
const MAX_SETTING_SECONDS = 86400;

const decoder = new TextDecoder('utf-8', { fatal: true });
const encoder = new TextEncoder();

export class Tables {
  /**
   * `staleSeconds` overrides the venue's stale time (the page's address may give one);
   * `clock` is the board's own clock.
   */
  constructor({ venue, staleSeconds = null, clock = Date.now }) {
    this.venue = venue;
    this.staleOverride = staleSeconds;
    this.clock = clock;
    this.settings = { stale: DEFAULT_STALE_SECONDS, clearAfter: DEFAULT_CLEAR_AFTER_SECONDS };
    /** table name -> { state, refused, seenAt, finishedAt, connections } */
    this.byName = new Map();
    /** result topic -> { table, id, state, receivedAt } */
    this.results = new Map();
    this.refused = 0;
  }

  get staleMs() {
    return (this.staleOverride ?? this.settings.stale) * 1000;
  }

  get clearAfterMs() {
    return this.settings.clearAfter * 1000;
  }

  /**
   * Takes one message; `retained` says the broker delivered it from its store at subscription
   * (so it may be old). Returns { kind, table, outcome, reason }: kind "state", "status",
   * "venue", "result" or null; outcome one of "shown", "removed", "old" (duplicate or older
   * seq), "refused" (bad message) or "ignored" (not ours).
   */
  receive(topic, payload, { retained = false } = {}) {
    const at = topicOf(String(topic), this.venue);
    if (at === null) return { kind: null, table: null, outcome: 'ignored', reason: 'not a topic of the venue' };
    const bytes = bytesOf(payload);
    if (bytes === null) return this.#refuse(at, 'not a message body');
    const now = this.clock();
    switch (at.kind) {
      case 'state':
        return this.#state(at, bytes, now, retained);
      case 'status':
        return this.#status(at, bytes, now, retained);
      case 'venue':
        return this.#venue(at, bytes);
      case 'result':
        return this.#result(at, bytes, now);
      default:
        return { ...at, outcome: 'ignored', reason: 'not a topic of the venue' };
    }
  }

  #state(at, bytes, now, retained) {
    const { table } = at;
    const entry = this.byName.get(table);
    if (bytes.length === 0) {
      // An empty retained message is how MQTT clears a topic: the table is gone.
      if (!entry?.state) return { ...at, outcome: 'ignored', reason: 'cleared' };
      entry.state = null;
      return { ...at, outcome: 'removed', reason: 'cleared' };
    }
    const { state, error } = parseState(bytes);
    if (error) return this.#refuse(at, error);
    if (entry?.state && sameMatch(entry.state, state) && state.seq <= entry.state.seq) {
      return { ...at, outcome: 'old', reason: `seq ${state.seq} after ${entry.state.seq}` };
    }
    const next = entry ?? this.#entry(table);
    // A state kept by the broker is as old as it says, but never newer than now.
    const seenAt = retained ? Math.min(now, state.time) : now;
    next.finishedAt = state.over ? (next.state?.over && sameMatch(next.state, state) ? next.finishedAt : seenAt) : null;
    next.state = state;
    next.seenAt = seenAt;
    return { ...at, outcome: 'shown', reason: '' };
  }

  #status(at, bytes, now, retained) {
    const entry = this.byName.get(at.table) ?? this.#entry(at.table);
    if (bytes.length === 0) {
      const had = entry.connections.delete(at.client);
      return { ...at, outcome: had ? 'removed' : 'ignored', reason: 'cleared' };
    }
    const online = parseStatus(bytes);
    if (online === null) return this.#refuse(at, 'not a status');
    const known = entry.connections.get(at.client);
    if (known?.online === online) return { ...at, outcome: 'old', reason: 'no change' };
    // A status kept by the broker from before the board came: when it went is not known.
    entry.connections.set(at.client, { online, since: retained ? null : now });
    return { ...at, outcome: 'shown', reason: '' };
  }

  #venue(at, bytes) {
    if (bytes.length === 0) {
      this.settings = { stale: DEFAULT_STALE_SECONDS, clearAfter: DEFAULT_CLEAR_AFTER_SECONDS };
      return { ...at, outcome: 'removed', reason: 'cleared' };
    }
    const settings = parseJson(bytes);
    const seconds = (value, fallback) =>
      Number.isFinite(value) && value > 0 && value <= MAX_SETTING_SECONDS ? value : fallback;
    if (settings === null || typeof settings !== 'object') return this.#refuse(at, 'not the venue settings');
    this.settings = {
      stale: seconds(settings.stale, DEFAULT_STALE_SECONDS),
      clearAfter: seconds(settings.clearAfter, DEFAULT_CLEAR_AFTER_SECONDS),
    };
    return { ...at, outcome: 'shown', reason: '' };
  }

  #result(at, bytes, now) {
    const key = `${at.table}\u0000${at.id}`;
    if (bytes.length === 0) {
      const had = this.results.delete(key);
      return { ...at, outcome: had ? 'removed' : 'ignored', reason: 'cleared' };
    }
    const { state, error } = parseState(bytes);
    if (error) return this.#refuse(at, error);
    if (!state.over) return this.#refuse(at, 'a result of a match that is not over');
    const known = this.results.get(key);
    if (known && state.seq <= known.state.seq) return { ...at, outcome: 'old', reason: 'not newer' };
    this.results.set(key, { table: at.table, id: at.id, state, receivedAt: now });
    return { ...at, outcome: 'shown', reason: '' };
  }

  #entry(table) {
    const entry = { state: null, refused: 0, seenAt: 0, finishedAt: null, connections: new Map() };
    this.byName.set(table, entry);
    return entry;
  }

  #refuse(at, reason) {
    this.refused += 1;
    const entry = at.table === undefined ? undefined : this.byName.get(at.table);
    if (entry) entry.refused += 1;
    return { ...at, outcome: 'refused', reason };
  }

  /** A table is stale when its match is not over and the board has heard nothing of it for the limit. */
  isStale(entry, now) {
    return !entry.state.over && now - entry.seenAt > this.staleMs;
  }

  /**
   * How a table's scorers stand: null while none has told, else { online, since }, offline only
   * when every scorer connection of the table is offline, since the last went (null when the
   * board does not know).
   */
  linkOf(entry) {
    if (entry.connections.size === 0) return null;
    let since = 0;
    for (const c of entry.connections.values()) {
      if (c.online) return { online: true, since: null };
      since = c.since === null || since === null ? null : Math.max(since, c.since);
    }
    return { online: false, since };
  }

  /** A finished match leaves the live grid once the venue's clear-after time has passed. */
  isCleared(entry, now) {
    return entry.state.over && entry.finishedAt !== null && now - entry.finishedAt > this.clearAfterMs;
  }

  /** The results, newest first. */
  resultList() {
    return [...this.results.values()].sort((a, b) => b.state.time - a.state.time || compareTables(a.table, b.table));
  }
}

function bytesOf(payload) {
  if (typeof payload === 'string') return encoder.encode(payload);
  return payload instanceof Uint8Array ? payload : null;
}

function parseJson(bytes) {
  if (bytes.length > MAX_MESSAGE_BYTES) return null;
  try {
    return JSON.parse(decoder.decode(bytes));
  } catch {
    return null;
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

/** A scorer connection's status: true online, false offline, null when it is neither. */
export function parseStatus(bytes) {
  const status = parseJson(bytes);
  const word = typeof status === 'object' && status !== null ? status.status : null;
  if (word === 'online') return true;
  if (word === 'offline') return false;
  return null;
}

/** Two states of one match: the same match id, or no ids to tell them apart. */
function sameMatch(a, b) {
  return (a.match ?? null) === (b.match ?? null);
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

/** The order of the board's cards: "table 2" before "table 10". */
export function compareTables(a, b) {
  return collator.compare(a, b) || (a < b ? -1 : a > b ? 1 : 0);
}
