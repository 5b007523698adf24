// The test publisher: publishes tables' matches the way the app does (version 2: a retained state
// message at QoS 1 after every change, then that change's events, each match under an id of its
// own, and its result once it is over), for the tests and for trying the board.
//
//   node tests/live/publisher.mjs --url mqtt://127.0.0.1:1883 --venue demo [--tables 6]
//        [--user NAME] [--pace SECONDS]
// plays matches on tables "table-1" ... until stopped; the password, if any, is read from the
// environment variable KESTRELMARK_LIVE_PASSWORD.
import mqtt from 'mqtt';
import { randomBytes } from 'node:crypto';
import { parseArgs } from 'node:util';
import { pathToFileURL } from 'node:url';
import { stateTopic, ROOT } from '../../spectators/src/topic.js';
import { Match, random } from './match.mjs';

export const CLIENT = 'kestrelmark-test-publisher/2';

export function eventsTopic(venue, table) {
  return `${ROOT}/${venue}/${table}/events`;
}

export function resultTopic(venue, table, match) {
  return `${ROOT}/${venue}/results/${table}/${match}`;
}

/** A new match id, as the app makes them: 16 hex digits. */
export function matchId() {
  return randomBytes(8).toString('hex');
}

export class TablePublisher {
  constructor(client, venue, table, { seq = 0, clock = Date.now, match = matchId() } = {}) {
    this.client = client;
    this.venue = venue;
    this.table = table;
    this.seq = seq;
    this.clock = clock;
    this.match = match;
  }

  /** The next match at the table: a new id, the seq going on. */
  newMatch() {
    this.match = matchId();
  }

  /** Publishes the match's state and then `events`; resolves to the state message sent. */
  async publish(match, events = []) {
    this.seq += 1;
    const time = this.clock();
    const stamp = { v: 2, seq: this.seq, match: this.match, time };
    // The stamp over the match's own version.
    const state = { ...match.state(time), ...stamp, client: CLIENT };
    await this.client.publishAsync(stateTopic(this.venue, this.table), JSON.stringify(state), { qos: 1, retain: true });
    for (const event of events) {
      await this.client.publishAsync(eventsTopic(this.venue, this.table), JSON.stringify({ ...stamp, ...event }), {
        qos: 1,
      });
    }
    this.last = state;
    return state;
  }

  /** Publishes the last state sent as the match's result, retained under its id. */
  async result() {
    await this.client.publishAsync(resultTopic(this.venue, this.table, this.match), JSON.stringify(this.last), {
      qos: 1,
      retain: true,
    });
    return this.last;
  }
}

const NAMES = [
  'ANN',
  'BOB',
  'CHEN WEI',
  'DORA',
  'EMIL',
  'FATIMA',
  'GUNNAR',
  'HANA',
  'IVO',
  'JULIA',
  'KOFI',
  'LENA',
  'MARCO',
  'NOOR',
  'OSKAR',
  'PRIYA',
];

async function demo(options) {
  const client = await mqtt.connectAsync(options.url, {
    username: options.user,
    password: process.env.KESTRELMARK_LIVE_PASSWORD,
    protocolVersion: 5,
    clientId: `demo-publisher-${process.pid}`,
  });
  const next = random(Number(options.seed));
  const players = () => {
    const names = [...NAMES];
    for (let i = names.length - 1; i > 0; i--) {
      const j = Math.floor(next() * (i + 1));
      [names[i], names[j]] = [names[j], names[i]];
    }
    return names.slice(0, 4);
  };
  const pace = Number(options.pace) * 1000;
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  async function table(n) {
    const publisher = new TablePublisher(client, options.venue, `table-${n}`, { seq: Date.now() });
    for (;;) {
      const doubles = next() < 0.3;
      const [a, b, c, d] = players();
      const match = new Match({
        type: doubles ? 'doubles' : 'singles',
        setCount: [1, 3, 5, 5, 7][n % 5],
        names: [a, b],
        partners: [c, d],
        firstServer: next() < 0.5 ? 1 : 2,
        now: Date.now(),
      });
      const bias = 0.35 + next() * 0.3;
      publisher.newMatch();
      await publisher.publish(match);
      while (!match.over) {
        await sleep(pace * (0.5 + next()));
        let events;
        if (match.setDecided) events = match.nextSet(Date.now());
        else if (match.timeOut) events = match.endTimeOut();
        else if (next() < 0.01 && !match.timeOutUsed[0]) events = match.startTimeOut(1);
        else events = match.point(next() < bias ? 1 : 2, Date.now());
        await publisher.publish(match, events);
      }
      await publisher.result();
      await sleep(pace * 10);
    }
  }
  console.log(`publisher: playing ${options.tables} tables at ${options.venue} on ${options.url}`);
  await Promise.all(Array.from({ length: Number(options.tables) }, (_, i) => table(i + 1)));
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const { values } = parseArgs({
    options: {
      url: { type: 'string', default: 'mqtt://127.0.0.1:1883' },
      venue: { type: 'string', default: 'demo' },
      tables: { type: 'string', default: '6' },
      user: { type: 'string' },
      pace: { type: 'string', default: '3' },
      seed: { type: 'string', default: '7' },
    },
  });
  demo(values).catch((e) => {
    console.error(`publisher: ${e.message}`);
    process.exit(1);
  });
}
