// The tools the browser tests share leave nothing running behind a test file: the file server's
// close ends every connection a browser left open, over http and over https, and a process that
// ends with browsers open ends them all. A connection left open kept a test file from ever
// ending; a browser left running outlived its test.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { get } from 'node:https';
import { connect as tcpConnect } from 'node:net';
import { join } from 'node:path';
import { connect as tlsConnect } from 'node:tls';
import { pathToFileURL } from 'node:url';
import { serve } from '../../tools/index.mjs';
import { startProcess, temporaryFolder, testCertificates } from './lib/processes.mjs';
import { repo } from './lib/schemas.mjs';

// Waits for `promise`, failing with `what` if it has not settled in `ms`: a guard against a
// hang, not a measure of time.
function within(promise, ms, what) {
  let timer;
  const late = new Promise((_, fail) => {
    timer = setTimeout(() => fail(new Error(`${what}: still waiting after ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The next `event` of `socket`, or its error.
const next = (socket, event) =>
  new Promise((done, fail) => {
    socket.once(event, done);
    socket.once('error', fail);
  });

test("the file server's close ends every connection a browser left open", async (t) => {
  const folder = temporaryFolder('tools');
  t.after(() => folder.remove());
  writeFileSync(join(folder.dir, 'index.html'), '<!doctype html><title>x</title>');
  const tls = await testCertificates(folder.dir);
  const ca = readFileSync(tls.ca);

  // The connections Chromium leaves: a spare one that never carries a request, one kept alive
  // after its answer, and over https one whose handshake has not finished.
  const connections = {
    'a connection without a request': async (url, secure) => {
      const socket = secure
        ? tlsConnect({ port: url.port, host: url.hostname, ca })
        : tcpConnect(url.port, url.hostname);
      await next(socket, secure ? 'secureConnect' : 'connect');
      return socket;
    },
    'a connection kept alive after its answer': async (url, secure) => {
      const socket = await connections['a connection without a request'](url, secure);
      socket.write(`GET / HTTP/1.1\r\nHost: ${url.host}\r\nConnection: keep-alive\r\n\r\n`);
      assert.match(String(await next(socket, 'data')), /^HTTP\/1\.1 200 /);
      return socket;
    },
    'a connection in its TLS handshake': async (url) => {
      const socket = tcpConnect(url.port, url.hostname);
      await next(socket, 'connect');
      return socket;
    },
  };
  const httpsOnly = new Set(['a connection in its TLS handshake']);
  for (const secure of [false, true]) {
    for (const [name, open] of Object.entries(connections)) {
      if (!secure && httpsOnly.has(name)) continue;
      await t.test(`${secure ? 'https' : 'http'}: ${name}`, async () => {
        const server = await serve(folder.dir, secure ? { tls } : {});
        assert.match(server.url, secure ? /^https:\/\/127\.0\.0\.1:\d+\/$/ : /^http:\/\/127\.0\.0\.1:\d+\/$/);
        const socket = await open(new URL(server.url), secure);
        // Reset or closed, the client's end goes.
        socket.on('error', () => {});
        const ended = new Promise((done) => socket.once('close', done));
        await within(server.close(), 10000, 'close()');
        await within(ended, 10000, "the client's end of the connection");
      });
    }
  }

  await t.test('https: the files are served', async () => {
    const server = await serve(folder.dir, { tls });
    t.after(() => server.close());
    const { status, type, body } = await new Promise((done, fail) =>
      get(server.url, { ca }, (response) => {
        let text = '';
        response.setEncoding('utf8').on('data', (chunk) => (text += chunk));
        response.on('end', () =>
          done({ status: response.statusCode, type: response.headers['content-type'], body: text })
        );
      }).on('error', fail)
    );
    assert.deepEqual([status, type, body], [200, 'text/html; charset=utf-8', '<!doctype html><title>x</title>']);
  });
});

// Whether the process group `pid` leads has no process left in it, once it has none or `ms` have
// passed.
async function groupGone(pid, ms) {
  for (const until = Date.now() + ms; ; await new Promise((done) => setTimeout(done, 50))) {
    try {
      process.kill(-pid, 0);
    } catch (e) {
      if (e.code === 'ESRCH') return true;
    }
    if (Date.now() > until) return false;
  }
}

test('a process that ends with browsers open leaves no browser and no profile behind', async (t) => {
  const folder = temporaryFolder('tools');
  t.after(() => folder.remove());
  const tools = pathToFileURL(join(repo, 'tools/index.mjs')).href;
  const processes = pathToFileURL(join(repo, 'tests/live/lib/processes.mjs')).href;
  // How a test file's process ends: by itself, on an error nothing caught, and on the test
  // runner's SIGTERM in a live test (whose processes' module ends the process on it).
  const cases = [
    { name: 'process.exit()', end: 'process.exit(0);' },
    { name: 'an uncaught error', end: "throw new Error('the test broke');" },
    {
      name: 'SIGTERM',
      imports: `import ${JSON.stringify(processes)};`,
      end: 'setInterval(() => {}, 1000);',
      signal: 'SIGTERM',
    },
  ];
  for (const [i, { name, imports = '', end, signal }] of cases.entries()) {
    await t.test(name, async (t) => {
      const script = join(folder.dir, `ends-${i}.mjs`);
      writeFileSync(
        script,
        `import { launch } from ${JSON.stringify(tools)};
${imports}
const browsers = [await launch(), await launch(), await launch()];
const profile = (b) => b.process().spawnargs.find((a) => a.startsWith('--user-data-dir=')).slice(16);
console.log('open ' + JSON.stringify(browsers.map((b) => [b.process().pid, profile(b)])));
${end}
`
      );
      const child = startProcess('node', [script], { ready: /^open (.*)$/m, seconds: 60 });
      t.after(() => child.stop());
      const [, list] = await child.started;
      const browsers = JSON.parse(list);
      // Whatever this test finds, the browsers go with it.
      t.after(async () => {
        for (const [pid] of browsers) if (!(await groupGone(pid, 0))) process.kill(-pid, 'SIGKILL');
      });
      if (signal) process.kill(child.child.pid, signal);
      await within(child.exited, 30000, 'the process');
      for (const [pid, profile] of browsers) {
        assert.ok(await groupGone(pid, 10000), `the browser ${pid} is still running`);
        assert.ok(!existsSync(profile), `${profile} is left`);
      }
    });
  }
});
