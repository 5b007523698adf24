// The site as it is deployed: the release archive holds the built site, byte for byte, under a
// folder named after the version of the top CMakeLists.txt, the same every time it is made; and
// the site served with the headers its _headers file gives (the policy docs/deploy.md shows)
// starts, makes its sounds in the worker and stores itself for use offline, with nothing refused.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { contentSecurityPolicy } from '../../backends/web/shell/hash-site.mjs';
import { headersFrom, phonePage, portrait, root, settled, site, siteFiles, versionsOf } from '../../tools/index.mjs';
import { browserAndServer, contextAndServer, temporaryFolder } from './support.mjs';

const held = browserAndServer();

const appVersion = readFileSync(join(root, 'CMakeLists.txt'), 'utf8').match(
  /project\(kestrelmark VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )]/
)[1];
const archiver = join(root, 'scripts', 'lib', 'site-archive.sh');
const run = (command, args) => spawnSync(command, args, { encoding: 'utf8', maxBuffer: 64 << 20 });

test("the release archive holds the built site under the version's name, the same each time", () => {
  assert.equal(versionsOf().appVersion, appVersion, "the site's worker carries another version");
  const made = [temporaryFolder(), temporaryFolder()].map((out) => {
    const result = run(archiver, [site, appVersion, out]);
    assert.equal(result.status, 0, result.stderr);
    const path = result.stdout.trim();
    assert.equal(path, join(out, `kestrelmark-site-${appVersion}.tar.gz`));
    return readFileSync(path);
  });
  assert.ok(made[0].equals(made[1]), 'two archives of the same site differ');
  const unpacked = temporaryFolder();
  const extract = spawnSync('tar', ['-xzf', '-', '-C', unpacked], { input: made[0] });
  assert.equal(extract.status, 0, String(extract.stderr));
  const folder = join(unpacked, `kestrelmark-site-${appVersion}`);
  const files = siteFiles();
  for (const f of files) assert.ok(readFileSync(join(folder, f)).equals(readFileSync(join(site, f))), f);
  const names = spawnSync('tar', ['-tzf', '-'], { input: made[0], encoding: 'utf8' })
    .stdout.split('\n')
    .filter((n) => n && !n.endsWith('/'))
    .map((n) => n.slice(`kestrelmark-site-${appVersion}/`.length))
    .sort();
  assert.deepEqual(names, files);
});

test('the archive is refused for what is not a built site or not a version', async (t) => {
  for (const [name, args, message] of [
    ['not a site', [temporaryFolder(), appVersion, temporaryFolder()], /is no built site/],
    ['not a version', [site, 'latest', temporaryFolder()], /'latest' is no version/],
  ])
    await t.test(name, () => {
      const result = run(archiver, args);
      assert.equal(result.status, 1);
      assert.match(result.stderr, message);
    });
});

test('served with its _headers, the site starts, makes its sounds, stores itself and nothing is refused', async (t) => {
  const text = readFileSync(join(site, '_headers'), 'utf8');
  assert.ok(
    readFileSync(join(root, 'docs', 'deploy.md'), 'utf8').includes(contentSecurityPolicy),
    'docs/deploy.md shows another policy'
  );
  const headers = headersFrom(text);
  assert.equal(headers('/index.html')['content-security-policy'], contentSecurityPolicy);
  const { context, server } = await contextAndServer(t, held, site, { headers });
  const page = await phonePage(context, portrait);
  await page.evaluateOnNewDocument(() => {
    window.refused = [];
    document.addEventListener('securitypolicyviolation', (e) =>
      window.refused.push(`${e.violatedDirective} ${e.blockedURI}`)
    );
  });
  await page.goto(server.url);
  assert.equal((await settled(page)).state, 'ready', page.messages.join('\n'));
  await page.waitForFunction(() => navigator.serviceWorker.controller && KestrelmarkPage.offline === 'ready', {
    timeout: 15000,
  });
  await page.waitForFunction(() => KestrelmarkPage.audio().clips === 4, { timeout: 10000 });
  assert.deepEqual(await page.evaluate(() => KestrelmarkPage.audio().made), ['worker', 'worker', 'worker', 'worker']);
  // A broker over wss: (nothing listens there, but the policy lets the page try).
  await page.evaluate(() => {
    try {
      new WebSocket('wss://127.0.0.1:9/');
    } catch {
      // refused at once: the policy says so below
    }
  });
  await new Promise((done) => setTimeout(done, 300));
  assert.deepEqual(await page.evaluate(() => window.refused), []);
});
