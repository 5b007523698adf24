// Processes the tests start: the broker (scripts/broker.sh on free loopback ports in a temporary
// folder) and the organiser's server of the board. Each runs in a process group of its own, so that
// stopping it stops what it started, and every group still running is killed when the test
// process exits, however it exits.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repo } from './schemas.mjs';

const running = new Set();
const folders = new Set();

function cleanUp() {
  for (const child of running) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  for (const dir of folders) rmSync(dir, { recursive: true, force: true });
}
process.on('exit', cleanUp);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.once(signal, () => {
    cleanUp();
    process.exit(128 + { SIGINT: 2, SIGTERM: 15, SIGHUP: 1 }[signal]);
  });
}

export function temporaryFolder(prefix) {
  const dir = mkdtempSync(join(tmpdir(), `kestrelmark-${prefix}-`));
  folders.add(dir);
  return {
    dir,
    remove() {
      rmSync(dir, { recursive: true, force: true });
      folders.delete(dir);
    },
  };
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/**
 * Starts `command` and resolves once a line of its output matches `ready` (to the match), or
 * rejects with its output when it exits first or `seconds` pass.
 */
export function startProcess(command, args, { ready, seconds = 20, env } = {}) {
  const child = spawn(command, args, {
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, ...env },
  });
  running.add(child);
  let output = '';
  const exited = new Promise((resolve) =>
    child.once('exit', (code, signal) => {
      running.delete(child);
      resolve({ code, signal });
    })
  );
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return exited;
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      return exited;
    }
    const timer = setTimeout(() => {
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch {
        // gone meanwhile
      }
    }, 5000);
    const result = await exited;
    clearTimeout(timer);
    return result;
  };
  const started = new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      stop();
      reject(new Error(`${command} was not ready within ${seconds} s:\n${output}`));
    }, seconds * 1000);
    const look = (chunk) => {
      output += chunk;
      const match = output.match(ready);
      if (match) {
        clearTimeout(timer);
        resolve(match);
      }
    };
    child.stdout.setEncoding('utf8').on('data', look);
    child.stderr.setEncoding('utf8').on('data', look);
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`${command} exited (${code ?? signal}) before it was ready:\n${output}`));
    });
  });
  return { child, started, stop, exited, output: () => output };
}

/** Runs a command to its end; resolves to { code, output }. */
export function runProcess(command, args) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.setEncoding('utf8').on('data', (c) => {
      output += c;
    });
    child.stderr.setEncoding('utf8').on('data', (c) => {
      output += c;
    });
    child.on('close', (code) => resolve({ code, output }));
  });
}

export const brokerScript = join(repo, 'scripts/broker.sh');

/**
 * Starts a broker for `scorers` ([user, venue, table, password] each) on free loopback ports,
 * or on given ones and in a given folder to start a stopped broker again. Resolves to
 * { port, wsPort, url, wsUrl, dir, stop, output }; `extra` adds options of broker.sh.
 */
export async function startBroker(scorers = [], extra = [], { dir, port: fixedPort, wsPort: fixedWsPort } = {}) {
  const folder = dir ? { dir, remove() {} } : temporaryFolder('broker');
  const scorersFile = join(folder.dir, 'scorers.txt');
  writeFileSync(scorersFile, scorers.map((s) => s.join(' ')).join('\n'), { mode: 0o600 });
  for (let attempt = 1; ; attempt++) {
    const port = fixedPort ?? (await freePort());
    const wsPort = fixedWsPort ?? (await freePort());
    const broker = startProcess(
      'bash',
      [
        brokerScript,
        '--dir',
        join(folder.dir, 'broker'),
        '--scorers',
        scorersFile,
        '--port',
        String(port),
        '--ws-port',
        String(wsPort),
        ...extra,
      ],
      { ready: /broker: ready.*\n/ }
    );
    try {
      await broker.started;
    } catch (e) {
      // Another process may have taken a port between the look-up and the start.
      if (attempt < 3 && fixedPort === undefined && /in use/i.test(e.message)) continue;
      folder.remove();
      throw e;
    }
    return {
      port,
      wsPort,
      url: `mqtt://127.0.0.1:${port}`,
      wsUrl: `ws://127.0.0.1:${wsPort}`,
      dir: folder.dir,
      shellPid: broker.child.pid,
      output: broker.output,
      exited: broker.exited,
      async stop({ keep = false } = {}) {
        await broker.stop();
        if (!keep) folder.remove();
      },
    };
  }
}

/**
 * Starts the organiser's server of the built board (spectators/serve.mjs, as scripts/board.sh runs
 * it) on a free port, `extra` adding its options; resolves to { url, stop }.
 */
export async function serveBoard(extra = []) {
  const server = startProcess('node', [join(repo, 'spectators/serve.mjs'), '--port', '0', ...extra], {
    ready: /board: serving (\S+)/,
  });
  const [, url] = await server.started;
  return { url, stop: server.stop };
}

/**
 * Makes a test CA and a server certificate it signs for 127.0.0.1 and localhost, in `dir`;
 * resolves to their paths { ca, cert, key }.
 */
export async function testCertificates(dir) {
  const ca = join(dir, 'ca.pem');
  const caKey = join(dir, 'ca.key');
  const cert = join(dir, 'server.pem');
  const key = join(dir, 'server.key');
  const csr = join(dir, 'server.csr');
  const ext = join(dir, 'ext.cnf');
  writeFileSync(ext, 'subjectAltName=IP:127.0.0.1,DNS:localhost\n');
  const steps = [
    [
      'req',
      '-x509',
      '-newkey',
      'ec',
      '-pkeyopt',
      'ec_paramgen_curve:P-256',
      '-nodes',
      '-days',
      '2',
      '-subj',
      '/CN=Test venue CA',
      '-keyout',
      caKey,
      '-out',
      ca,
    ],
    [
      'req',
      '-newkey',
      'ec',
      '-pkeyopt',
      'ec_paramgen_curve:P-256',
      '-nodes',
      '-subj',
      '/CN=localhost',
      '-keyout',
      key,
      '-out',
      csr,
    ],
    [
      'x509',
      '-req',
      '-in',
      csr,
      '-CA',
      ca,
      '-CAkey',
      caKey,
      '-CAcreateserial',
      '-days',
      '2',
      '-extfile',
      ext,
      '-out',
      cert,
    ],
  ];
  for (const args of steps) {
    const { code, output } = await runProcess('openssl', args);
    if (code !== 0) throw new Error(`openssl ${args[0]} failed:\n${output}`);
  }
  return { ca, cert, key };
}

/** The machine's first interface with an IPv4 address beside loopback: { name, address }, or null. */
export async function hallInterface() {
  const { output } = await runProcess('ip', ['-4', '-o', 'address', 'show']);
  for (const line of output.split('\n')) {
    const [, name, address] = /^\d+:\s+(\S+)\s+inet\s+([\d.]+)\//.exec(line) ?? [];
    if (name && name !== 'lo' && !address.startsWith('127.')) return { name, address };
  }
  return null;
}
