// The app itself for the live tests: its headless driver run on a script, with or without
// --live, scripts of matches for it to score, and a reader of a table's topics.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import mqtt from 'mqtt';
import { repo } from './schemas.mjs';

export const binary = process.env.KESTRELMARK_BINARY ?? join(repo, 'build/kestrelmark');

export function checkBinary() {
  if (!existsSync(binary)) {
    throw new Error(`no app at ${binary}: build it first (scripts/test.sh does), or set KESTRELMARK_BINARY`);
  }
}

/** The scoreboard's best-of-five doubles fixture, from its first point to the final result screen. */
export function doublesMatch() {
  return `${readFileSync(join(repo, 'tests/fixtures/scripts/best-of-five-doubles.txt'), 'utf8')}\ndump\n`;
}

/**
 * A singles match on the scoreboard, as the setup scene leaves the record: `sets` are strings of
 * the sides that win each rally ('1' or '2'), `pace` the seconds between taps. Ends with a dump.
 */
export function singlesMatch({ names = ['ANN', 'BOB'], setCount = 3, sets, pace = 0.35 }) {
  const lines = [
    'store clear',
    `store int Set ${setCount}`,
    'store int noOfPoints 11',
    'store int CurrentSet 1',
    'store int match 1',
    `store str Team1Name ${names[0]}`,
    `store str Team2Name ${names[1]}`,
    'store int toss 1',
    'store int choiceSelected 1',
    'store int Originalserve 1',
    'store int serve 1',
    'load GamePlay',
    'frames 2',
  ];
  for (const rallies of sets) {
    for (const side of rallies) lines.push(`tap team${side}Add`, `wait ${pace}`);
    lines.push('wait 0.5', 'tap resultOKBtn', 'wait 0.5');
  }
  lines.push('dump');
  return `${lines.join('\n')}\n`;
}

/**
 * Runs the headless driver on `script` from the scoreboard, with `args` after the usual ones,
 * writing the script into `dir`; resolves to { code, lines (standard output's objects), stderr }.
 * `env` adds to the environment; `started` is given the child process, `onLine` each line of
 * standard output as it comes (parsed).
 */
export function runApp(script, args, { dir, env = {}, started = () => {}, onLine = () => {} }) {
  const file = join(dir, `script-${Math.random().toString(36).slice(2)}.txt`);
  writeFileSync(file, script);
  return new Promise((resolve) => {
    const child = spawn(
      binary,
      ['--headless', '--scene', 'GamePlay', '--date', '2026-12-22', '--script', file, ...args],
      { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env } }
    );
    started(child);
    let out = '';
    let err = '';
    let pending = '';
    child.stdout.setEncoding('utf8').on('data', (c) => {
      out += c;
      pending += c;
      const lines = pending.split('\n');
      pending = lines.pop();
      for (const line of lines) if (line) onLine(JSON.parse(line));
    });
    child.stderr.setEncoding('utf8').on('data', (c) => {
      err += c;
    });
    child.on('close', (code) =>
      resolve({
        code,
        lines: out
          .split('\n')
          .filter(Boolean)
          .map((line) => JSON.parse(line)),
        stderr: err,
      })
    );
  });
}

const isLiveLog = (l) => l.event === 'log' && l.line.startsWith('live: ');

/** The lines the live feed logged. */
export function liveLog(lines) {
  return lines.filter(isLiveLog).map((l) => l.line);
}

/** Everything else the driver wrote: publishing must leave it exactly as a run without --live. */
export function withoutLiveLog(lines) {
  return lines.filter((l) => !isLiveLog(l));
}

/** What a topic of a table is: 'state', 'events', 'status' (of one scorer) or 'result' (of one match). */
function kindOf(topic) {
  const levels = topic.split('/');
  if (levels[2] === 'results') return 'result';
  return levels.length === 5 && levels[3] === 'status' ? 'status' : levels.at(-1);
}

/**
 * A reader of a table's topics, its scorers' statuses and its results: collects every message in
 * order as { kind, topic, message } (kind as kindOf says, message the parsed JSON or null for an
 * empty one), and waits for one.
 */
export async function tableReader(url, venue, table) {
  const client = await mqtt.connectAsync(url, { protocolVersion: 5, reconnectPeriod: 200, connectTimeout: 5000 });
  const seen = [];
  const waiters = new Set();
  client.on('message', (topic, payload) => {
    seen.push({
      kind: kindOf(topic),
      topic,
      message: payload.length ? JSON.parse(payload.toString('utf8')) : null,
    });
    for (const w of waiters) w();
  });
  await client.subscribeAsync([`kestrelmark/${venue}/${table}/#`, `kestrelmark/${venue}/results/${table}/+`], {
    qos: 1,
  });
  return {
    seen,
    states: () => seen.filter((m) => m.kind === 'state').map((m) => m.message),
    events: () => seen.filter((m) => m.kind === 'events').map((m) => m.message),
    statuses: () => seen.filter((m) => m.kind === 'status').map((m) => m.message),
    results: () => seen.filter((m) => m.kind === 'result').map((m) => m.message),
    until(wanted, ms = 10000) {
      return new Promise((resolve, reject) => {
        const check = () => {
          const found = seen.find((m) => m.message && wanted(m));
          if (!found) return;
          clearTimeout(timer);
          waiters.delete(check);
          resolve(found.message);
        };
        const timer = setTimeout(() => {
          waiters.delete(check);
          reject(new Error(`the awaited message did not arrive within ${ms} ms; ${seen.length} did`));
        }, ms);
        waiters.add(check);
        check();
      });
    },
    close: () => client.endAsync(true),
  };
}
