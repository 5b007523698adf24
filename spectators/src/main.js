// The spectators' board: subscribes to every table of one venue and keeps a card per table.
// Query string: venue (required), broker (ws:// or wss:// address of the broker's WebSocket
// listener; by default this page's host on 9001, or 8081 over https) and stale (seconds without a
// state message after which an unfinished table is marked stale).

import mqtt from 'mqtt';
import { Tables, DEFAULT_STALE_SECONDS, compareTables } from './tables.js';
import { levelError, venueStateFilter } from './topic.js';
import { createCard, fillCard, fillStatus } from './render.js';

const doc = document;

function defaultBroker() {
  const secure = location.protocol === 'https:';
  // An IPv6 host name comes with its brackets.
  const host = location.hostname || '127.0.0.1';
  return `${secure ? 'wss' : 'ws'}://${host}:${secure ? 8081 : 9001}`;
}

function readOptions() {
  const query = new URLSearchParams(location.search);
  const venue = query.get('venue') ?? '';
  const broker = query.get('broker') || defaultBroker();
  const staleText = query.get('stale');
  const stale = staleText === null ? DEFAULT_STALE_SECONDS : Number(staleText);
  let error = '';
  if (query.has('venue') && levelError(venue)) error = `The venue ${levelError(venue)}.`;
  else if (!/^wss?:\/\//.test(broker)) error = 'The broker address must start with ws:// or wss://.';
  else if (!(stale > 0)) error = 'The stale time must be a number of seconds above 0.';
  return { venue, broker, stale, error, ready: venue !== '' && error === '' };
}

function showForm(options) {
  doc.getElementById('setup').hidden = false;
  doc.getElementById('venue').value = options.venue;
  doc.getElementById('broker').value = options.broker;
  doc.getElementById('setup-error').textContent = options.error;
}

function run(options) {
  doc.title = `${options.venue} · live scores`;
  doc.getElementById('venue-name').textContent = options.venue;
  const grid = doc.getElementById('grid');
  const connection = doc.getElementById('connection');
  const refusedNote = doc.getElementById('refused');
  const tables = new Tables({ venue: options.venue, staleSeconds: options.stale });
  const cards = new Map();
  const dirty = new Set();
  let frameAsked = false;

  // Table names in grid order, so that a new card finds its place by bisection.
  const order = [];

  function place(table, card) {
    let low = 0;
    let high = order.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (compareTables(order[mid], table) < 0) low = mid + 1;
      else high = mid;
    }
    grid.insertBefore(card.root, low < order.length ? cards.get(order[low]).root : null);
    order.splice(low, 0, table);
    cards.set(table, card);
  }

  function unplace(table) {
    cards.get(table)?.root.remove();
    cards.delete(table);
    const at = order.indexOf(table);
    if (at >= 0) order.splice(at, 1);
  }

  function flush() {
    frameAsked = false;
    const now = Date.now();
    for (const table of dirty) {
      const entry = tables.byName.get(table);
      let card = cards.get(table);
      if (!entry) {
        unplace(table);
        continue;
      }
      if (!card) {
        card = createCard(doc, table);
        place(table, card);
      }
      if (card.seq !== entry.state.seq) fillCard(card, entry.state);
      fillStatus(card, entry.state, { now, stale: tables.isStale(entry.state, now) });
    }
    dirty.clear();
    doc.getElementById('empty').hidden = cards.size > 0;
    refusedNote.textContent = tables.refused ? `${tables.refused} bad messages ignored` : '';
  }

  function touch(table) {
    dirty.add(table);
    if (!frameAsked) {
      frameAsked = true;
      requestAnimationFrame(flush);
    }
  }

  setInterval(() => {
    for (const table of cards.keys()) touch(table);
  }, 1000);

  function setConnection(text, state) {
    connection.textContent = text;
    connection.dataset.state = state;
  }

  const client = mqtt.connect(options.broker, {
    protocolVersion: 5,
    clean: true,
    reconnectPeriod: 2000,
    connectTimeout: 10000,
    clientId: `board-${Math.random().toString(16).slice(2, 12)}`,
  });
  setConnection(`connecting to ${options.broker}`, 'connecting');
  client.on('connect', () => {
    setConnection('connected', 'connected');
    client.subscribe(venueStateFilter(options.venue), { qos: 0 });
  });
  client.on('reconnect', () => setConnection('reconnecting', 'reconnecting'));
  client.on('offline', () => setConnection('offline, reconnecting', 'offline'));
  client.on('error', (e) => setConnection(`broker: ${e.message}`, 'error'));
  client.on('message', (topic, payload) => {
    let result;
    try {
      result = tables.receive(topic, payload);
    } catch (e) {
      // Tables.receive refuses bad input by itself; this only keeps a bug from stopping the board.
      console.error('board: message not taken', e);
      return;
    }
    if (result.outcome === 'refused') console.warn(`board: ${result.table}: ${result.reason}`);
    if (result.table !== null && result.outcome !== 'old') touch(result.table);
  });
}

const options = readOptions();
if (options.ready) run(options);
else showForm(options);
