// The browser app's live feed over MQTT 5 on WebSockets, with the mqtt client the spectators'
// board uses. Bundled by scripts/web.sh into the site's live.js, which library_live.js loads
// only once the page has live scores set up, so that the first view never carries it.
// Implements: window.KestrelmarkLiveFeed.start(setup, notify): one client publishing one
// table, as docs/live.md's publisher does: a client id of its own, a Last Will ("offline") on
// the scorer's own status topic, on every connection the table's retained state read (its seq
// and match) before "online" is published, and "connected" told only once "online" is
// acknowledged; the organiser clearing the table or one of its results told; states and
// results retained, events not, at QoS 1, each acknowledgement told with the caller's id; the
// broker's refusals (MQTT 5 reason codes). A message handed over while the connection is down
// or before its acknowledgement is kept by the client and sent on the next connection. A page
// that is hidden or locked leaves the broker alone once the connection is gone, and tries again
// at once when it is shown.
// Does not: keep anything across a reload (the app's lasting store does), or speak to any
// address but the one it is given (an https page can only open wss://).
import mqtt from 'mqtt';

const MAX_SEQ = Number.MAX_SAFE_INTEGER;
const LARGEST_STATE_READ = 16 * 1024;
const RECONNECT_MS = 2000;
const REFUSED_RECONNECT_MS = 30000;
const REASONS = {
  128: 'Unspecified error',
  131: 'Implementation specific error',
  133: 'Client identifier not valid',
  134: 'Bad user name or password',
  135: 'Not authorized',
  136: 'Server unavailable',
  137: 'Server busy',
  138: 'Banned',
  144: 'Topic Name invalid',
  149: 'Packet too large',
  151: 'Quota exceeded',
  153: 'Payload format invalid',
};

/** "Not authorized (reason code 135)". */
export function reasonText(code) {
  return `${REASONS[code] ?? 'Refused'} (reason code ${code})`;
}

function randomHex(bytes) {
  return [...crypto.getRandomValues(new Uint8Array(bytes))].map((b) => b.toString(16).padStart(2, '0')).join('');
}

/**
 * Starts the client. `setup`: { url (ws[s]://HOST:PORT), user, password, venue, table, scorer
 * (the device's id for the table), client (NAME/VERSION), keepalive (seconds) }. `notify(news)`
 * hears { kind: 'connected' }, { kind: 'lost', text }, { kind: 'refused', code },
 * { kind: 'online', code }, { kind: 'acked', id, code }, { kind: 'table', seq, match },
 * { kind: 'clearedState' } and { kind: 'clearedResult', match }. Returns { publish(kind, json,
 * match, id), end() }, kind 'state', 'event' or 'result' (with its match).
 */
export function start(setup, notify) {
  const base = `kestrelmark/${setup.venue}/${setup.table}`;
  const stateTopic = `${base}/state`;
  const statusTopic = `${base}/status/${setup.scorer}`;
  const resultsPrefix = `kestrelmark/${setup.venue}/results/${setup.table}/`;
  const status = (word) => JSON.stringify({ v: 2, status: word, time: Date.now(), client: setup.client });
  const options = {
    protocolVersion: 5,
    clean: true,
    keepalive: setup.keepalive,
    reconnectPeriod: document.visibilityState === 'hidden' ? 0 : RECONNECT_MS,
    connectTimeout: 10000,
    clientId: `kestrelmark-${setup.table.replace(/[^A-Za-z0-9-]/g, '').slice(0, 20)}-${randomHex(8)}`,
    username: setup.user || undefined,
    password: setup.password || undefined,
    will: { topic: statusTopic, payload: status('offline'), qos: 1, retain: true },
  };
  const client = mqtt.connect(setup.url, options);
  let period = RECONNECT_MS;
  let ended = false;

  client.on('reconnect', () => {
    // The will says when this connection was made.
    client.options.will.payload = status('offline');
  });
  client.on('connect', () => {
    period = RECONNECT_MS;
    if (!hidden()) client.options.reconnectPeriod = period;
    // The table's retained state, for its seq, and the organiser clearing the table or its
    // results. No Local: this client's own messages do not come back. The broker answers in
    // order: the retained state has come once "online" is acknowledged.
    client.subscribe([stateTopic, `${resultsPrefix}+`], { qos: 1, nl: true }, () => {
      client.publish(statusTopic, status('online'), { qos: 1, retain: true }, (error) => {
        notify({ kind: 'online', code: error ? (typeof error.code === 'number' ? error.code : 128) : 0 });
        if (client.connected) notify({ kind: 'connected' });
      });
    });
  });
  client.on('message', (topic, payload, packet) => {
    // An empty message while connected: the organiser cleared the table or one of its results.
    if (!packet.retain && payload.length === 0) {
      if (topic === stateTopic) notify({ kind: 'clearedState' });
      else if (topic.startsWith(resultsPrefix))
        notify({ kind: 'clearedResult', match: topic.slice(resultsPrefix.length) });
      return;
    }
    if (topic !== stateTopic || !packet.retain || payload.length === 0 || payload.length > LARGEST_STATE_READ) return;
    let state;
    try {
      state = JSON.parse(new TextDecoder().decode(payload));
    } catch {
      return;
    }
    if (state && Number.isInteger(state.seq) && state.seq >= 1 && state.seq <= MAX_SEQ) {
      notify({ kind: 'table', seq: state.seq, match: typeof state.match === 'string' ? state.match : '' });
    }
  });
  client.on('error', (error) => {
    // A refused CONNACK: a wrong name or password (135 from Mosquitto 2.0, 134 elsewhere).
    if (typeof error.code === 'number' && error.code >= 128) {
      // A refused login stays refused until someone changes the broker: ask again, but seldom.
      period = REFUSED_RECONNECT_MS;
      if (!hidden()) client.options.reconnectPeriod = period;
      notify({ kind: 'refused', code: error.code });
    } else notify({ kind: 'lost', text: error.message });
  });
  client.on('close', () => {
    if (!ended) notify({ kind: 'lost', text: 'the connection closed' });
  });

  // A phone's page that is hidden or locked leaves the broker alone (its connection, while it
  // lasts, keeps pinging from its worker): once the connection is gone it tries again only when
  // the page is shown, and then at once, sending what waited.
  const hidden = () => document.visibilityState === 'hidden';
  const shown = () => {
    if (ended) return;
    client.options.reconnectPeriod = hidden() ? 0 : period;
    if (!hidden() && !client.connected && !client.reconnecting) client.reconnect();
  };
  document.addEventListener('visibilitychange', shown);
  window.addEventListener('online', shown);

  return {
    publish(kind, json, match, id) {
      const topic = kind === 'state' ? stateTopic : kind === 'event' ? `${base}/events` : `${resultsPrefix}${match}`;
      client.publish(topic, json, { qos: 1, retain: kind !== 'event' }, (error, packet) => {
        const code = error ? (typeof error.code === 'number' ? error.code : 128) : (packet?.reasonCode ?? 0);
        notify({ kind: 'acked', id, code });
      });
    },
    end() {
      ended = true;
      document.removeEventListener('visibilitychange', shown);
      window.removeEventListener('online', shown);
      // A quit: the broker publishes the will, as for a lost connection.
      client.end(true, { reasonCode: 4 });
    },
  };
}

window.KestrelmarkLiveFeed = { start, reasonText };
