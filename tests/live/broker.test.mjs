// The broker as scripts/broker.sh sets it up: listeners on loopback only, scorers' passwords, the
// ACL (each scorer writes its own table's topics, anonymous clients only read), TLS, the
// retained states kept across a restart, and the script's refusals of bad input.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import mqtt from 'mqtt';
import {
  startBroker,
  freePort,
  runProcess,
  temporaryFolder,
  brokerScript,
  testCertificates,
  hallInterface,
} from './lib/processes.mjs';

const scorers = [
  ['scorer1', 'club', 't1', 'pass one'],
  ['scorer2', 'club', 't2', 'pw2'],
  ['scorer1', 'club', 't3', 'pass one'],
];

function connect(url, options = {}) {
  return mqtt.connectAsync(url, { protocolVersion: 5, reconnectPeriod: 0, connectTimeout: 5000, ...options });
}

/** Collects what a client receives on `filter`, and waits for a given message. */
async function listen(client, filter) {
  const seen = [];
  const waiters = [];
  client.on('message', (topic, payload) => {
    seen.push(`${topic} ${payload}`);
    for (const w of waiters) w();
  });
  await client.subscribeAsync(filter, { qos: 1 });
  return {
    seen,
    until(line, ms = 5000) {
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`"${line}" did not arrive; saw ${seen.join(' | ')}`)), ms);
        const check = () => {
          if (seen.includes(line)) {
            clearTimeout(timer);
            resolve();
          }
        };
        waiters.push(check);
        check();
      });
    },
  };
}

function listening(port) {
  return runProcess('ss', ['-Hltn', `sport = :${port}`]).then(({ output }) =>
    output
      .trim()
      .split('\n')
      .filter(Boolean)
      .map((line) => line.split(/\s+/)[3])
  );
}

let broker;
const clients = [];
async function client(url, options) {
  const c = await connect(url, options);
  clients.push(c);
  return c;
}

before(async () => {
  broker = await startBroker(scorers);
});

after(async () => {
  await Promise.all(clients.map((c) => c.endAsync(true)));
  await broker?.stop();
});

test('both listeners are open on loopback only', async () => {
  for (const port of [broker.port, broker.wsPort]) {
    const addresses = await listening(port);
    assert.ok(addresses.length > 0, `nothing listens on ${port}`);
    for (const address of addresses) assert.match(address, /^(127\.0\.0\.1|\[::1\]|\[::ffff:127\.0\.0\.1\]):\d+$/);
  }
});

test('the ACL: each scorer writes its own tables only, spectators only read', async (t) => {
  const spectator = await client(broker.wsUrl);
  const inbox = await listen(spectator, 'kestrelmark/#');
  const scorer1 = await client(broker.url, { username: 'scorer1', password: 'pass one' });
  const scorer2 = await client(broker.url, { username: 'scorer2', password: 'pw2' });
  const anonymous = await client(broker.url);
  const cases = [
    ["a scorer writes its table's state", scorer1, 'kestrelmark/club/t1/state', true],
    ["a scorer writes its table's events", scorer1, 'kestrelmark/club/t1/events', true],
    ['a scorer writes its second table', scorer1, 'kestrelmark/club/t3/state', true],
    ["a scorer writes another scorer's table", scorer1, 'kestrelmark/club/t2/state', false],
    ['a scorer writes its table in another venue', scorer1, 'kestrelmark/hall/t1/state', false],
    ["a scorer writes below its table's state", scorer1, 'kestrelmark/club/t1/state/x', false],
    ['a scorer writes outside the live topics', scorer2, 'elsewhere', false],
    ["the other scorer writes the first one's table", scorer2, 'kestrelmark/club/t1/events', false],
    ['an anonymous client writes a state', anonymous, 'kestrelmark/club/t1/state', false],
    ['a spectator on WebSockets writes a state', spectator, 'kestrelmark/club/t2/state', false],
  ];
  const delivered = [];
  for (const [name, sender, topic, allowed] of cases) {
    await t.test(name, async () => {
      const body = `acl ${name}`;
      const sent = sender.publishAsync(topic, body, { qos: 1 });
      if (allowed) {
        await sent;
        delivered.push(`${topic} ${body}`);
        await inbox.until(`${topic} ${body}`);
      } else {
        await assert.rejects(sent, (e) => e.code === 135); // Not authorized
      }
    });
  }
  // Every refused publish was acknowledged before this one was sent.
  await scorer2.publishAsync('kestrelmark/club/t2/events', 'last', { qos: 1 });
  await inbox.until('kestrelmark/club/t2/events last');
  // The venue's settings, which scripts/broker.sh keeps retained, came first.
  const seen = inbox.seen.filter((l) => !l.startsWith('kestrelmark/club/venue '));
  assert.deepEqual(seen, [...delivered, 'kestrelmark/club/t2/events last']);
});

test('a wrong password or an unknown scorer is refused at connect', async (t) => {
  const cases = [
    ['wrong password', { username: 'scorer1', password: 'pass two' }],
    ['password of another scorer', { username: 'scorer1', password: 'pw2' }],
    ['unknown scorer', { username: 'nobody', password: 'pass one' }],
    ['no password', { username: 'scorer2' }],
  ];
  for (const [name, login] of cases) {
    // Mosquitto 2.0 answers a bad login with 135 (Not authorized); MQTT 5 also has 134 for it.
    await t.test(name, () => assert.rejects(connect(broker.url, login), (e) => [134, 135].includes(e.code)));
  }
});

test('a packet over the size limit is refused and never delivered', async () => {
  const spectator = await client(broker.wsUrl);
  const inbox = await listen(spectator, 'kestrelmark/club/t3/state');
  // MQTT 3.1.1, because an MQTT 5 client learns the limit at connect and refuses by itself.
  const scorer = await connect(broker.url, { protocolVersion: 4, username: 'scorer1', password: 'pass one' });
  scorer.on('error', () => {});
  const closed = new Promise((resolve) => scorer.once('close', resolve));
  scorer.publish('kestrelmark/club/t3/state', Buffer.alloc(300 * 1024, 0x20), { qos: 1 }, () => {});
  await closed;
  scorer.end(true);
  const small = await client(broker.url, { username: 'scorer1', password: 'pass one' });
  await small.publishAsync('kestrelmark/club/t3/state', 'after', { qos: 1 });
  await inbox.until('kestrelmark/club/t3/state after');
  assert.ok(inbox.seen.every((l) => l.length < 1000));
});

test('retained states outlive a restart of the broker', async () => {
  const folder = temporaryFolder('restart');
  let first = await startBroker(scorers, [], { dir: folder.dir });
  try {
    const scorer = await connect(first.url, { username: 'scorer2', password: 'pw2' });
    await scorer.publishAsync('kestrelmark/club/t2/state', 'kept', { qos: 1, retain: true });
    await scorer.endAsync();
    await first.stop({ keep: true });
    first = await startBroker(scorers, [], { dir: folder.dir });
    const spectator = await connect(first.wsUrl);
    const inbox = await listen(spectator, 'kestrelmark/club/+/state');
    await inbox.until('kestrelmark/club/t2/state kept');
    await spectator.endAsync();
  } finally {
    await first.stop({ keep: true });
    folder.remove();
  }
});

test('TLS: scorers over mqtts and spectators over wss, with a certificate they trust', async () => {
  const folder = temporaryFolder('tls');
  const { ca, cert, key } = await testCertificates(folder.dir);
  const tlsPort = await freePort();
  const wssPort = await freePort();
  const secure = await startBroker(scorers, [
    '--tls-cert',
    cert,
    '--tls-key',
    key,
    '--tls-port',
    String(tlsPort),
    '--wss-port',
    String(wssPort),
  ]);
  try {
    const trust = { ca: [readFileSync(ca)] };
    const spectator = await connect(`wss://127.0.0.1:${wssPort}`, trust);
    const inbox = await listen(spectator, 'kestrelmark/club/t1/state');
    const scorer = await connect(`mqtts://127.0.0.1:${tlsPort}`, {
      ...trust,
      username: 'scorer1',
      password: 'pass one',
    });
    await scorer.publishAsync('kestrelmark/club/t1/state', 'over tls', { qos: 1 });
    await inbox.until('kestrelmark/club/t1/state over tls');
    await assert.rejects(
      connect(`mqtts://127.0.0.1:${tlsPort}`, { username: 'scorer1', password: 'pass one' }),
      /self[- ]signed|unable to verify|certificate/i
    );
    for (const port of [tlsPort, wssPort]) {
      for (const address of await listening(port)) assert.match(address, /^127\.0\.0\.1:\d+$/);
    }
    await Promise.all([spectator.endAsync(), scorer.endAsync()]);
  } finally {
    await secure.stop();
    folder.remove();
  }
});

test('the script refuses a bad scorers file with the line at fault', async (t) => {
  const cases = [
    ['a table with "+"', 'u1 club t+1 pw', /scorers.txt:1: the table "t\+1" contains "\+"/],
    ['a venue with "#"', 'u1 cl#ub t1 pw', /the venue "cl#ub" contains "#"/],
    ['a table with "/"', 'u1 club a/b pw', /the table "a\/b" contains "\/"/],
    ['no password', '# scorers\nu1 club t1', /scorers.txt:2: expected USER VENUE TABLE PASSWORD/],
    ['a user with ":"', 'u:1 club t1 pw', /cannot contain ":"/],
    ['one user, two passwords', 'u1 club t1 pw\nu1 club t2 other', /scorers.txt:2: u1 is listed with two passwords/],
    ['a NUL byte', 'u1 club t\u00001 pw', /contains a NUL byte/],
  ];
  for (const [name, text, error] of cases) {
    await t.test(name, async () => {
      const folder = temporaryFolder('bad');
      try {
        const file = join(folder.dir, 'scorers.txt');
        writeFileSync(file, text);
        const { code, output } = await runProcess('bash', [
          brokerScript,
          '--dir',
          folder.dir,
          '--scorers',
          file,
          '--config-only',
        ]);
        assert.equal(code, 1, output);
        assert.match(output, error);
      } finally {
        folder.remove();
      }
    });
  }
  await t.test('a port out of range', async () => {
    const { code, output } = await runProcess('bash', [brokerScript, '--port', '70000', '--config-only']);
    assert.equal(code, 1);
    assert.match(output, /port "70000" is not a number from 1 to 65535/);
  });
});

test('names with control characters are refused, in the scorers file and in --venue', async (t) => {
  const cases = [
    ['ESC in a table', 'u1 club t\u001b1 pw', /scorers.txt:1: the table "t\\x1B1" contains a control character/],
    ['DEL in a venue', 'u1 cl\u007fub t1 pw', /the venue "cl\\x7Fub" contains a control character/],
    ['C1 NEL in a table', 'u1 club t\u00851 pw', /the table "t\\xC2\\x851" contains a control character/],
    ['BEL in a table', 'u1 club t\u00071 pw', /contains a control character/],
  ];
  for (const [name, text, error] of cases) {
    await t.test(name, async () => {
      const folder = temporaryFolder('control');
      try {
        const file = join(folder.dir, 'scorers.txt');
        writeFileSync(file, text);
        const run = await runProcess('bash', [brokerScript, '--dir', folder.dir, '--scorers', file, '--config-only']);
        assert.equal(run.code, 1, run.output);
        assert.match(run.output, error);
      } finally {
        folder.remove();
      }
    });
  }
  await t.test('--venue', async () => {
    const run = await runProcess('bash', [brokerScript, '--venue', 'club\u0001', '--tables', '1', '--config-only']);
    assert.equal(run.code, 1);
    assert.match(run.output, /the venue "club\\x01" \(--venue\) contains a control character/);
  });
  await t.test('letters beyond ASCII are names like any other', async () => {
    const folder = temporaryFolder('letters');
    try {
      const file = join(folder.dir, 'scorers.txt');
      writeFileSync(file, 'u1 Halle-Süd Tisch·3 pw\n');
      const run = await runProcess('bash', [brokerScript, '--dir', folder.dir, '--scorers', file, '--config-only']);
      assert.equal(run.code, 0, run.output);
      assert.match(
        readFileSync(join(folder.dir, 'acl'), 'utf8'),
        /topic readwrite kestrelmark\/Halle-Süd\/Tisch·3\/state/
      );
    } finally {
      folder.remove();
    }
  });
});

test('the defaults: packets of at most 16384 bytes, and a missing interface named', async (t) => {
  await t.test('a packet of 17 KB is refused', async () => {
    const scorer = await connect(broker.url, { protocolVersion: 4, username: 'scorer1', password: 'pass one' });
    scorer.on('error', () => {});
    const closed = new Promise((resolve) => scorer.once('close', resolve));
    scorer.publish('kestrelmark/club/t3/state', Buffer.alloc(17 * 1024, 0x20), { qos: 1 }, () => {});
    await closed;
    scorer.end(true);
  });
  await t.test('a state of 15 KB passes', async () => {
    const scorer = await client(broker.url, { username: 'scorer1', password: 'pass one' });
    await scorer.publishAsync('kestrelmark/club/t3/events', Buffer.alloc(15 * 1024, 0x20), { qos: 1 });
  });
  await t.test('--ws-interface of an interface that is not there', async () => {
    const run = await runProcess('bash', [
      brokerScript,
      '--bind',
      '0.0.0.0',
      '--ws-interface',
      'wlan9',
      '--config-only',
    ]);
    assert.equal(run.code, 1);
    assert.match(
      run.output,
      /the network interface "wlan9" \(--ws-interface\) is not on this machine; it has: .*\blo\b/
    );
  });
});

test('listeners for the hall also answer on loopback, the WebSocket listener too', async (t) => {
  const hall = await hallInterface();
  if (!hall) {
    t.skip('this machine has no network interface beside loopback');
    return;
  }
  const hallBroker = await startBroker(scorers, ['--bind', hall.address, '--ws-interface', hall.name]);
  try {
    for (const port of [hallBroker.port, hallBroker.wsPort]) {
      const addresses = (await listening(port)).map((a) => a.replace(/:\d+$/, ''));
      assert.deepEqual(addresses.sort(), ['127.0.0.1', hall.address].sort(), `port ${port}`);
    }
    const urls = [
      `mqtt://127.0.0.1:${hallBroker.port}`,
      `mqtt://${hall.address}:${hallBroker.port}`,
      `ws://127.0.0.1:${hallBroker.wsPort}`,
      `ws://localhost:${hallBroker.wsPort}`,
      `ws://${hall.address}:${hallBroker.wsPort}`,
    ];
    for (const url of urls) {
      const c = await connect(url);
      await c.endAsync();
    }
  } finally {
    await hallBroker.stop();
  }
});

test('tables with generated passwords: a join link and a QR code each, the same at every start', async (t) => {
  const folder = temporaryFolder('join');
  const site = 'http://127.0.0.1:8000/app/';
  const extra = ['--venue', 'club night', '--tables', '2', '--site', site, '--stale', '45', '--clear-after', '300'];
  let first = await startBroker([], extra, { dir: folder.dir });
  try {
    const links = [...first.output().matchAll(/^broker: join (.+) (table-\d): (\S+) \(QR code (\S+)\)$/gm)];
    assert.deepEqual(
      links.map(([, venue, table]) => `${venue}/${table}`),
      ['club night/table-1', 'club night/table-2']
    );
    const [, , , link, picture] = links[0];
    const fragment = new URLSearchParams(new URL(link).hash.slice(1));
    assert.ok(link.startsWith(`${site}#live=`), link);
    assert.equal(fragment.get('live'), `ws://table-1@127.0.0.1:${first.wsPort}/club%20night/table-1`);
    const password = fragment.get('password');
    assert.match(password, /^[A-Za-z0-9]{24,}$/);
    assert.notEqual(password, new URLSearchParams(new URL(links[1][3]).hash.slice(1)).get('password'));
    await t.test('the QR code holds the link', async () => {
      const { code, output } = await runProcess('zbarimg', ['--raw', '-q', picture]);
      assert.equal(code, 0, output);
      // zbarimg may say on its error output that it has no D-Bus: the symbol is its last line.
      assert.equal(output.trim().split('\n').at(-1), link);
    });
    await t.test("the link's account writes its table's state, status and result, and no other table's", async () => {
      const phone = await connect(first.url, { username: 'table-1', password });
      const base = 'kestrelmark/club night';
      for (const topic of [`${base}/table-1/state`, `${base}/table-1/status/abc`, `${base}/results/table-1/m1`]) {
        await phone.publishAsync(topic, 'x', { qos: 1, retain: true });
      }
      for (const topic of [`${base}/table-2/state`, `${base}/results/table-2/m1`, `${base}/venue`]) {
        await assert.rejects(phone.publishAsync(topic, 'x', { qos: 1 }), (e) => e.code === 135, topic);
      }
      await phone.endAsync();
    });
    await t.test("the venue's settings are there for the boards", async () => {
      const board = await connect(first.wsUrl);
      const inbox = await listen(board, 'kestrelmark/club night/venue');
      await inbox.until('kestrelmark/club night/venue {"v":2,"stale":45,"clearAfter":300}');
      await board.endAsync();
    });
    await first.stop({ keep: true });
    first = await startBroker([], extra, { dir: folder.dir });
    assert.ok(first.output().includes(`password=${password}`), 'a restart changed the password');
  } finally {
    await first.stop({ keep: true });
    folder.remove();
  }
  await t.test('an https site needs wss://', async () => {
    const run = await runProcess('bash', [
      brokerScript,
      ...['--venue', 'club', '--tables', '1', '--site', 'https://scores.example.org/'],
      ...['--phone-broker', 'ws://scores.example.org:9001', '--config-only'],
    ]);
    assert.equal(run.code, 1);
    assert.match(run.output, /an https site can only open wss:\/\/ connections/);
  });
});

test("the organiser's account clears tables and results and writes the venue's settings, nothing else", async () => {
  const password = readFileSync(join(broker.dir, 'broker/organiser.password'), 'utf8').trim();
  assert.match(broker.output(), new RegExp(`^broker: organiser password: ${password} `, 'm'));
  const organiser = await client(broker.url, { username: 'organiser', password });
  for (const topic of [
    'kestrelmark/club/t1/state',
    'kestrelmark/club/t1/status/a1b2',
    'kestrelmark/club/results/t2/m9',
    'kestrelmark/club/venue',
  ]) {
    await organiser.publishAsync(topic, '', { qos: 1, retain: true });
  }
  for (const topic of ['kestrelmark/club/t1/events', 'elsewhere']) {
    await assert.rejects(organiser.publishAsync(topic, 'x', { qos: 1 }), (e) => e.code === 135, topic);
  }
});
