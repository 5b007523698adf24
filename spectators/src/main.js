// The spectators' board: subscribes to every table of one venue and keeps a card per table.
// Query string: venue (required), broker (ws:// or wss:// address of the broker's WebSocket
// listener; by default this page's host on 9001, or 8081 over https), stale (seconds without a
// message after which an unfinished table is marked stale; by default the venue's), keepalive
// (seconds between the client's pings, default 60), view (live, now, results or organiser) and
// rotate (seconds a page of the live grid stays when the tables need more than one, default 15).

import mqtt from 'mqtt';
import { Tables, compareTables } from './tables.js';
import { levelError, venueFilters, stateTopic, resultTopic } from './topic.js';
import { createCard, fillCard, fillStatus } from './render.js';
import { fitsScreen, pageLayout } from './layout.js';
import { fillTable, NOW_PLAYING_HEADER, nowPlayingRow, RESULTS_HEADER, resultRow, resultsCsv, dayOf } from './views.js';

const doc = document;
const VIEWS = ['live', 'now', 'results', 'organiser'];
const GAP_PX = 12;

function defaultBroker() {
  const secure = location.protocol === 'https:';
  // An IPv6 host name comes with its brackets.
  const host = location.hostname || '127.0.0.1';
  return `${secure ? 'wss' : 'ws'}://${host}:${secure ? 8081 : 9001}`;
}

function seconds(query, name, fallback) {
  const text = query.get(name);
  return text === null ? fallback : Number(text);
}

function readOptions() {
  const query = new URLSearchParams(location.search);
  const venue = query.get('venue') ?? '';
  const broker = query.get('broker') || defaultBroker();
  const stale = seconds(query, 'stale', null);
  const keepalive = seconds(query, 'keepalive', 60);
  const rotate = seconds(query, 'rotate', 15);
  const view = VIEWS.includes(query.get('view')) ? query.get('view') : 'live';
  let error = '';
  if (query.has('venue') && levelError(venue)) error = `The venue ${levelError(venue)}.`;
  else if (!/^wss?:\/\//.test(broker)) error = 'The broker address must start with ws:// or wss://.';
  else if (location.protocol === 'https:' && broker.startsWith('ws://')) {
    error = 'A page served over https can only open wss:// connections: give a wss:// broker.';
  } else if (stale !== null && !(stale > 0)) error = 'The stale time must be a number of seconds above 0.';
  else if (!(Number.isInteger(keepalive) && keepalive >= 1 && keepalive <= 3600)) {
    error = 'The keep-alive must be a whole number of seconds from 1 to 3600.';
  } else if (!(rotate >= 3)) error = 'The rotation must be at least 3 seconds.';
  return { venue, broker, stale, keepalive, rotate, view, error, ready: venue !== '' && error === '' };
}

function showForm(options) {
  doc.getElementById('setup').hidden = false;
  doc.getElementById('views').hidden = true;
  doc.getElementById('venue').value = options.venue;
  doc.getElementById('broker').value = options.broker;
  doc.getElementById('setup-error').textContent = options.error;
}

/**
 * On the fitted grid a long name is drawn smaller, down to 60 % of its size, rather than cut:
 * a card's room is fixed there.
 */
function fitNames(card) {
  for (const side of card.sides) {
    const names = side.name.parentElement;
    let scale = 1;
    names.style.fontSize = '';
    const over = () => [side.name, side.partner].some((n) => n.scrollHeight > n.clientHeight + 1);
    while (over() && scale > 0.6) {
      scale -= 0.1;
      names.style.fontSize = `calc(var(--fit-name) * ${scale.toFixed(1)})`;
    }
  }
}

function clientId(role) {
  const bytes = crypto.getRandomValues(new Uint8Array(8));
  return `${role}-${[...bytes].map((b) => b.toString(16).padStart(2, '0')).join('')}`;
}

function run(options) {
  doc.title = `${options.venue} · live scores`;
  doc.getElementById('venue-name').textContent = options.venue;
  const grid = doc.getElementById('grid');
  const connection = doc.getElementById('connection');
  const refusedNote = doc.getElementById('refused');
  const pageNote = doc.getElementById('page');
  const tables = new Tables({ venue: options.venue, staleSeconds: options.stale });
  const cards = new Map();
  const dirty = new Set();
  let frameAsked = false;
  let listsDirty = true;
  let view = options.view;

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

  // --- The live grid: fitted to a wide screen, in pages that take turns when it needs more.
  let page = 0;
  let pageShownAt = Date.now();
  let layoutKey = '';

  function layOut(now) {
    const width = doc.documentElement.clientWidth;
    const height = window.innerHeight;
    const fit = fitsScreen(width, height);
    grid.classList.toggle('fit', fit);
    if (!fit) {
      if (layoutKey !== '') {
        grid.style.cssText = '';
        for (const card of cards.values()) {
          card.root.hidden = false;
          for (const side of card.sides) side.name.parentElement.style.fontSize = '';
        }
      }
      layoutKey = '';
      pageNote.textContent = '';
      return;
    }
    const top = grid.getBoundingClientRect().top + window.scrollY;
    const room = { width: width - 2 * GAP_PX, height: height - top - GAP_PX };
    const { perPage, pages, grid: shape } = pageLayout(order.length, room.width, room.height, GAP_PX);
    if (pages > 1 && now - pageShownAt >= options.rotate * 1000) {
      page += 1;
      pageShownAt = now;
    }
    if (page >= pages) page = 0;
    const key = `${order.join('\u0000')}|${room.width}x${room.height}|${page}`;
    if (key === layoutKey) return;
    layoutKey = key;
    grid.style.cssText =
      `grid-template-columns: repeat(${shape.cols}, minmax(0, 1fr)); ` +
      `grid-auto-rows: ${Math.floor(shape.cardHeight)}px; ` +
      `--w: ${Math.floor(shape.cardWidth)}px; --h: ${Math.floor(shape.cardHeight)}px`;
    order.forEach((table, i) => {
      const card = cards.get(table);
      card.root.hidden = Math.floor(i / perPage) !== page;
      if (!card.root.hidden) fitNames(card);
    });
    pageNote.textContent = pages > 1 ? `page ${page + 1} of ${pages}` : '';
  }

  function flush() {
    frameAsked = false;
    const now = Date.now();
    for (const table of dirty) {
      const entry = tables.byName.get(table);
      let card = cards.get(table);
      if (!entry?.state || tables.isCleared(entry, now)) {
        if (card) unplace(table);
        continue;
      }
      if (!card) {
        card = createCard(doc, table);
        place(table, card);
      }
      if (card.seq !== entry.state.seq) {
        fillCard(card, entry.state);
        if (grid.classList.contains('fit')) fitNames(card);
      }
      fillStatus(card, entry, { now, stale: tables.isStale(entry, now), link: tables.linkOf(entry) });
    }
    dirty.clear();
    doc.getElementById('empty').hidden = cards.size > 0 || view !== 'live';
    refusedNote.textContent = tables.refused ? `${tables.refused} bad messages ignored` : '';
    layOut(now);
    if (listsDirty) fillLists(now);
  }

  function ask() {
    if (!frameAsked) {
      frameAsked = true;
      requestAnimationFrame(flush);
    }
  }

  function touch(table) {
    dirty.add(table);
    ask();
  }

  setInterval(() => {
    for (const table of tables.byName.keys()) touch(table);
    listsDirty = true;
    ask();
  }, 1000);
  window.addEventListener('resize', () => {
    layoutKey = 'resized';
    ask();
  });

  // --- NOW PLAYING and RESULTS.
  function fillLists(now) {
    listsDirty = false;
    if (view === 'now') {
      const rows = [...tables.byName]
        .filter(([, e]) => e.state && !e.state.over)
        .sort(([a], [b]) => compareTables(a, b))
        .map(([table, e]) => {
          const link = tables.linkOf(e);
          const note =
            link && !link.online
              ? 'scorer offline'
              : tables.isStale(e, now)
                ? 'no news'
                : e.state.timeOut
                  ? 'time-out'
                  : '';
          return nowPlayingRow(table, e.state, note);
        });
      fillTable(doc.getElementById('now-table'), NOW_PLAYING_HEADER, rows);
      doc.getElementById('now-empty').hidden = rows.length > 0;
    } else if (view === 'results') {
      const results = tables.resultList();
      fillTable(doc.getElementById('results-table'), RESULTS_HEADER, results.map(resultRow));
      doc.getElementById('results-empty').hidden = results.length > 0;
      doc.getElementById('results-csv').disabled = results.length === 0;
    } else if (view === 'organiser') {
      organiser.fill();
    }
  }

  function show(next) {
    view = next;
    for (const name of VIEWS) {
      doc.getElementById(`view-${name}`).hidden = name !== view;
      doc.querySelector(`#views [data-view="${name}"]`).setAttribute('aria-current', String(name === view));
    }
    const query = new URLSearchParams(location.search);
    if (view === 'live') query.delete('view');
    else query.set('view', view);
    history.replaceState(null, '', `${location.pathname}?${query}`);
    listsDirty = true;
    layoutKey = 'view';
    ask();
  }
  for (const button of doc.querySelectorAll('#views [data-view]')) {
    button.addEventListener('click', () => show(button.dataset.view));
  }

  doc.getElementById('results-csv').addEventListener('click', () => {
    const blob = new Blob([resultsCsv(tables.resultList())], { type: 'text/csv;charset=utf-8' });
    const link = doc.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = `results-${options.venue}-${dayOf(Date.now())}.csv`;
    doc.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });

  const organiser = organiserView(options, tables);
  show(view);

  function setConnection(text, state) {
    connection.textContent = text;
    connection.dataset.state = state;
  }

  const client = mqtt.connect(options.broker, {
    protocolVersion: 5,
    clean: true,
    keepalive: options.keepalive,
    reconnectPeriod: 2000,
    connectTimeout: 10000,
    clientId: clientId('board'),
  });
  setConnection(`connecting to ${options.broker}`, 'connecting');
  client.on('connect', () => {
    setConnection('connected', 'connected');
    client.subscribe(venueFilters(options.venue), { qos: 0 });
  });
  client.on('reconnect', () => setConnection('reconnecting', 'reconnecting'));
  client.on('offline', () => setConnection('offline, reconnecting', 'offline'));
  client.on('error', (e) => setConnection(`broker: ${e.message}`, 'error'));
  client.on('message', (topic, payload, packet) => {
    let result;
    try {
      result = tables.receive(topic, payload, { retained: packet?.retain === true });
    } catch (e) {
      // Tables.receive refuses bad input by itself; this only keeps a bug from stopping the board.
      console.error('board: message not taken', e);
      return;
    }
    if (result.outcome === 'refused') console.warn(`board: ${topic}: ${result.reason}`);
    if (result.outcome === 'old' || result.outcome === 'ignored') return;
    listsDirty = true;
    if (result.kind === 'venue') for (const table of tables.byName.keys()) dirty.add(table);
    if (result.table) touch(result.table);
    else ask();
  });
}

/**
 * The ORGANISER view: with the organiser's password (typed here and kept in this tab's session
 * only), clears a table from every board or a day's results.
 */
function organiserView(options, tables) {
  const form = doc.getElementById('organiser-login');
  const password = doc.getElementById('organiser-password');
  const note = doc.getElementById('organiser-note');
  const tools = doc.getElementById('organiser-tools');
  const KEY = 'kestrelmark.organiser';
  let client = null;
  let shown = '';

  function say(text) {
    note.textContent = text;
  }

  function connect(secret) {
    client?.end(true);
    client = mqtt.connect(options.broker, {
      protocolVersion: 5,
      clean: true,
      reconnectPeriod: 0,
      connectTimeout: 10000,
      clientId: clientId('organiser'),
      username: 'organiser',
      password: secret,
    });
    say('signing in');
    client.on('connect', () => {
      sessionStorage.setItem(KEY, secret);
      form.hidden = true;
      tools.hidden = false;
      say('signed in as the organiser');
      shown = '';
      fill();
    });
    client.on('error', (e) => {
      const refused = e.code === 134 || e.code === 135;
      if (refused) sessionStorage.removeItem(KEY);
      say(refused ? 'The broker refused the organiser password.' : `broker: ${e.message}`);
      form.hidden = false;
      tools.hidden = true;
    });
  }

  async function clear(topics, what) {
    try {
      await Promise.all(topics.map((t) => client.publishAsync(t, '', { qos: 1, retain: true })));
      say(`${what} cleared`);
    } catch (e) {
      say(`${what}: the broker refused (${e.message})`);
    }
  }

  function button(text, onClick) {
    const b = doc.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.addEventListener('click', onClick);
    return b;
  }

  function fill() {
    if (tools.hidden) return;
    const names = [...tables.byName.keys()].filter((t) => tables.byName.get(t).state).sort(compareTables);
    const days = [...new Set(tables.resultList().map((r) => dayOf(r.state.time)))];
    const key = `${names.join('\u0000')}|${days.join()}`;
    if (key === shown) return;
    shown = key;
    doc.getElementById('organiser-tables').replaceChildren(
      ...names.map((table) => {
        const item = doc.createElement('li');
        item.append(
          button(`Clear ${table}`, () => {
            const statuses = [...tables.byName.get(table).connections.keys()].map(
              (c) => `kestrelmark/${options.venue}/${table}/status/${c}`
            );
            clear([stateTopic(options.venue, table), ...statuses], table);
          })
        );
        return item;
      })
    );
    doc.getElementById('organiser-days').replaceChildren(
      ...days.map((day) => {
        const item = doc.createElement('li');
        item.append(
          button(`Clear the results of ${day}`, () => {
            const topics = tables
              .resultList()
              .filter((r) => dayOf(r.state.time) === day)
              .map((r) => resultTopic(options.venue, r.table, r.id));
            clear(topics, `the results of ${day}`);
          })
        );
        return item;
      })
    );
  }

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const secret = password.value;
    password.value = '';
    if (secret) connect(secret);
  });
  doc.getElementById('organiser-leave').addEventListener('click', () => {
    sessionStorage.removeItem(KEY);
    client?.end(true);
    client = null;
    form.hidden = false;
    tools.hidden = true;
    say('signed out');
  });
  const kept = sessionStorage.getItem(KEY);
  if (kept) connect(kept);
  return { fill };
}

const options = readOptions();
if (options.ready) run(options);
else showForm(options);
