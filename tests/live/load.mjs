// The load test of the live scores (not part of the tests; run through tests/live/run.sh load):
// N simulated tables, each its own MQTT client with its own scorer account, publish a state a
// second (a point each, retained, QoS 1) from one event loop to one local Mosquitto, and a
// board-like subscriber in another process (the board's own Tables model) reads every table of
// the venue, over TCP or over WebSockets (--boards such readers at once). It reports the publish -> subscriber latency (p50, p99,
// max), the messages lost, and the broker's CPU over the measured seconds. Loopback only; each
// run is bounded by its count of tables and seconds.
import mqtt from 'mqtt';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';
import { Tables } from '../../spectators/src/tables.js';
import { stateTopic, venueStateFilter } from '../../spectators/src/topic.js';
import { startBroker } from './lib/processes.mjs';
import { Match } from './match.mjs';

const VENUE = 'load';
const nowUs = () => Math.round((performance.timeOrigin + performance.now()) * 1000);

function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

/**
 * The subscribers' process: `boards` board-like connections, each with the board's own model;
 * latencies of messages sent in the window that the parent gives on standard input once all are
 * subscribed ("FROM TO", µs since the epoch), over all of them.
 */
async function subscriber({ url, boards }) {
  let from = Infinity;
  let to = -Infinity;
  const latencies = [];
  const outcomes = { shown: 0, old: 0, refused: 0 };
  const clients = [];
  for (let b = 0; b < boards; b++) {
    const tables = new Tables({ venue: VENUE });
    const client = await mqtt.connectAsync(url, { protocolVersion: 5, reconnectPeriod: 0 });
    client.on('message', (topic, payload, packet) => {
      const received = nowUs();
      const result = tables.receive(topic, payload);
      const sent = Number(packet.properties?.userProperties?.sent);
      if (!(sent >= from && sent < to)) return;
      outcomes[result.outcome] = (outcomes[result.outcome] ?? 0) + 1;
      latencies.push(received - sent);
    });
    await client.subscribeAsync(venueStateFilter(VENUE), { qos: 0 });
    clients.push(client);
  }
  process.stdout.write('subscribed\n');
  const lines = createInterface({ input: process.stdin });
  [from, to] = (await lines[Symbol.asyncIterator]().next()).value.split(' ').map(Number);
  lines.close();
  // The window ends, and late messages get two more seconds.
  await new Promise((resolve) => setTimeout(resolve, Math.max(0, (to - nowUs()) / 1000) + 2000));
  await Promise.all(clients.map((c) => c.endAsync(true)));
  latencies.sort((a, b) => a - b);
  process.stdout.write(
    `${JSON.stringify({
      count: latencies.length,
      outcomes,
      p50: percentile(latencies, 50),
      p99: percentile(latencies, 99),
      max: latencies.at(-1) ?? NaN,
    })}\n`
  );
}

function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100; // utime + stime, in clock ticks of 1/100 s
}

function mosquittoPid(shellPid) {
  const children = readFileSync(`/proc/${shellPid}/task/${shellPid}/children`, 'utf8').trim().split(/\s+/);
  const pid = children.find((c) => readFileSync(`/proc/${c}/comm`, 'utf8').trim() === 'mosquitto');
  if (!pid) throw new Error('the broker process was not found');
  return Number(pid);
}

async function connectAll(broker, count) {
  const clients = new Array(count);
  let next = 0;
  async function worker() {
    while (next < count) {
      const i = next++;
      clients[i] = await mqtt.connectAsync(broker.url, {
        protocolVersion: 5,
        reconnectPeriod: 0,
        username: `t${i}`,
        password: `p${i}`,
        clientId: `load-t${i}-${process.pid}`,
        connectTimeout: 30000,
      });
    }
  }
  await Promise.all(Array.from({ length: 50 }, worker));
  return clients;
}

/** One run: `count` tables against a subscriber over `transport`, measured for `seconds`. */
async function run(broker, clients, transport, { seconds, warmup, boards }) {
  const count = clients.length;
  const sub = spawn(
    process.execPath,
    [
      fileURLToPath(import.meta.url),
      '--subscriber',
      '--url',
      transport === 'ws' ? broker.wsUrl : broker.url,
      '--boards',
      String(boards),
    ],
    { stdio: ['pipe', 'pipe', 'inherit'] }
  );
  let output = '';
  sub.stdout.setEncoding('utf8').on('data', (c) => {
    output += c;
  });
  const subDone = new Promise((resolve) => sub.on('exit', resolve));
  while (!output.includes('subscribed\n')) {
    if (sub.exitCode !== null) throw new Error('the subscriber stopped');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  // Publishing starts now; the measured window opens a second after the warm-up.
  const from = nowUs() + (warmup + 1) * 1e6;
  const to = from + seconds * 1e6;
  sub.stdin.end(`${from} ${to}\n`);

  const pid = mosquittoPid(broker.shellPid);
  const matches = clients.map(() => new Match({ now: Date.now() }));
  const seqs = new Array(count).fill(0);
  const due = clients.map((_, i) => from - (warmup + 1) * 1e6 + Math.floor((i * 1e6) / count));
  let sent = 0;
  let failed = 0;
  let cpuFrom = null;
  const lags = [];
  const end = to + 100000;
  await new Promise((resolve) => {
    const tick = setInterval(() => {
      const now = nowUs();
      if (cpuFrom === null && now >= from) cpuFrom = cpuSeconds(pid);
      for (let i = 0; i < count; i++) {
        if (due[i] > now || due[i] >= end) continue;
        lags.push(now - due[i]);
        const match = matches[i];
        if (match.over) matches[i] = new Match({ now: Date.now() });
        else if (match.setDecided) match.nextSet(Date.now());
        else match.point(seqs[i] % 3 === 0 ? 2 : 1, Date.now());
        seqs[i] += 1;
        const stamp = nowUs();
        const state = { v: 1, seq: seqs[i], time: Date.now(), ...matches[i].state(Date.now()) };
        clients[i].publish(
          stateTopic(VENUE, `t${i}`),
          JSON.stringify(state),
          { qos: 1, retain: true, properties: { userProperties: { sent: String(stamp) } } },
          (e) => {
            if (e) failed += 1;
          }
        );
        if (stamp >= from && stamp < to) sent += 1;
        due[i] += 1e6;
      }
      if (now >= end) {
        clearInterval(tick);
        resolve();
      }
    }, 5);
  });
  const cpu = (cpuSeconds(pid) - cpuFrom) / seconds;
  await subDone;
  const result = JSON.parse(output.trim().split('\n').at(-1));
  lags.sort((a, b) => a - b);
  return {
    tables: count,
    transport,
    boards,
    sent,
    received: result.count,
    lost: sent * boards - result.count,
    refused: result.outcomes.refused ?? 0,
    failed,
    p50ms: result.p50 / 1000,
    p99ms: result.p99 / 1000,
    maxms: result.max / 1000,
    brokerCpu: cpu,
    publisherLagP99ms: percentile(lags, 99) / 1000,
  };
}

async function main() {
  const { values } = parseArgs({
    options: {
      tables: { type: 'string', default: '100,500,2000' },
      transports: { type: 'string', default: 'tcp,ws' },
      seconds: { type: 'string', default: '20' },
      warmup: { type: 'string', default: '3' },
      boards: { type: 'string', default: '1' },
      subscriber: { type: 'boolean' },
      url: { type: 'string' },
      help: { type: 'boolean', short: 'h' },
    },
  });
  if (values.subscriber) {
    await subscriber({ url: values.url, boards: Number(values.boards) });
    return;
  }
  if (values.help) {
    console.log(
      'Usage: tests/live/run.sh load [--tables 100,500,2000] [--transports tcp,ws] ' +
        '[--seconds 20] [--warmup 3] [--boards 1]'
    );
    return;
  }
  const counts = values.tables.split(',').map(Number);
  const seconds = Number(values.seconds);
  const warmup = Number(values.warmup);
  const boards = Number(values.boards);
  if (
    counts.some((n) => !(n >= 1 && n <= 5000)) ||
    !(seconds >= 1 && seconds <= 300) ||
    !(boards >= 1 && boards <= 500)
  ) {
    throw new Error('--tables are 1 to 5000 each, --seconds 1 to 300, --boards 1 to 500');
  }
  const rows = [];
  for (const count of counts) {
    const accounts = Array.from({ length: count }, (_, i) => [`t${i}`, VENUE, `t${i}`, `p${i}`]);
    const broker = await startBroker(accounts);
    try {
      const clients = await connectAll(broker, count);
      for (const transport of values.transports.split(',')) {
        const row = await run(broker, clients, transport, { seconds, warmup, boards });
        console.log(JSON.stringify(row));
        rows.push(row);
      }
      await Promise.all(clients.map((c) => c.endAsync(true)));
    } finally {
      await broker.stop();
    }
  }
  console.log(
    '\n| tables | boards | board over | states sent | lost | p50 ms | p99 ms | max ms | broker CPU | publisher lag p99 ms |'
  );
  console.log('| ---: | ---: | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |');
  for (const r of rows) {
    console.log(
      `| ${r.tables} | ${r.boards} | ${r.transport} | ${r.sent} | ${r.lost} | ${r.p50ms.toFixed(2)} | ${r.p99ms.toFixed(2)} ` +
        `| ${r.maxms.toFixed(1)} | ${(r.brokerCpu * 100).toFixed(1)} % | ${r.publisherLagP99ms.toFixed(1)} |`
    );
  }
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(`load: ${e.stack ?? e}`);
    process.exit(1);
  }
);
