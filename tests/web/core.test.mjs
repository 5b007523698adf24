// The wasm core under Node prints what the native headless driver prints, byte for byte, for the
// app's own scripts and for the driver's error paths; the page's modules start with the memory
// the build gives them.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { memoryOf, root, served, site, testModules, webBuild } from '../../tools/index.mjs';
import { nativeOutput, nodeRun, temporaryFolder } from './support.mjs';

test("the page's modules start with a small memory and a small stack, and may grow", async (t) => {
  // What the build was configured with (backends/web/CMakeLists.txt).
  const cache = readFileSync(join(webBuild, 'wasm', 'CMakeCache.txt'), 'utf8');
  const setting = (name) => Number(new RegExp(`^${name}:STRING=([0-9]+)$`, 'm').exec(cache)[1]);
  const stack = setting('KESTRELMARK_WEB_STACK');
  const initial = setting('KESTRELMARK_WEB_INITIAL_MEMORY');
  // Emscripten's own are 16 MiB of memory, 5 MiB of it stack.
  assert.ok(initial <= 4 << 20 && stack <= 1 << 20, `memory ${initial}, stack ${stack}`);
  for (const [name, file] of [
    ['the app', join(site, served('kestrelmark-app.wasm'))],
    ["the tests' script hook", join(testModules, 'kestrelmark-script.wasm')],
  ]) {
    await t.test(name, () => {
      const memory = memoryOf(readFileSync(file));
      assert.equal(memory.memory.initial, initial);
      assert.ok(memory.memory.maximum === null || memory.memory.maximum >= 1 << 30, 'the memory cannot grow');
      // The stack lies between the static data and the stack pointer's first value.
      const room = memory.stackTop - memory.dataEnd;
      assert.ok(room >= stack && room < stack + (64 << 10), `${room} bytes between the data and the stack's top`);
      assert.ok(memory.stackTop < initial, 'the stack is not in the first memory');
    });
  }
});

const date = ['--date', '2026-12-22'];
const cases = [
  { name: 'the whole app', args: ['--script', 'tests/fixtures/scripts/whole-app.txt', ...date] },
  {
    name: 'the whole app as on a device',
    args: ['--script', 'tests/fixtures/scripts/whole-app.txt', '--device', ...date],
  },
  {
    name: 'a best-of-five doubles match',
    args: ['--scene', 'GamePlay', '--script', 'tests/fixtures/scripts/best-of-five-doubles.txt', ...date],
  },
  {
    name: 'a best-of-five match at another frame time and size',
    args: [
      '--scene',
      'GamePlay',
      '--script',
      'tests/fixtures/scripts/best-of-five-doubles.txt',
      '--frame',
      '16',
      '--size',
      '915x412',
      ...date,
    ],
  },
];

for (const c of cases) {
  test(`Node prints what the native driver prints: ${c.name}`, () => {
    const args = [...c.args.map((a) => (a.startsWith('tests/') ? join(root, a) : a)), '--cache', temporaryFolder()];
    const expected = nativeOutput(args);
    const run = nodeRun(args);
    assert.equal(run.status, 0, run.stderr);
    assert.ok(expected.split('\n').length > 20, 'the script printed next to nothing');
    assert.equal(run.stdout, expected);
  });
}

test('Node matches the native driver on bad lines; only a screenshot needs drawing', () => {
  const cache = temporaryFolder();
  const args = ['--script', join(root, 'tests/web/fixtures/driver-corners.txt'), ...date, '--cache', cache];
  // The screenshot's relative path lands in the cache folder.
  const expected = nativeOutput(args, { cwd: cache }).split('\n');
  const actual = nodeRun(args, { cwd: cache }).stdout.split('\n');
  // Natively the screenshot is saved and prints nothing; the wasm core has nothing drawn.
  const screenshot = actual.findIndex((l) => l.includes('"error":"nothing is drawn: no renderer"'));
  assert.notEqual(screenshot, -1, actual.join('\n'));
  assert.match(actual[screenshot], /"line":24\}$/);
  actual.splice(screenshot, 1);
  assert.deepEqual(actual, expected);
});

test('a malformed scene file is reported, as natively, instead of aborting', () => {
  const scenes = temporaryFolder();
  writeFileSync(join(scenes, 'Splash.json'), '{"root": {"name": "splash", ');
  const args = ['--scenes', scenes, ...date];
  const expected = nativeOutput(args, { input: 'frames 1\n', status: 1 });
  const run = nodeRun(args, { input: 'frames 1\n' });
  assert.match(expected, /Splash\.json: not valid JSON/);
  assert.equal(run.stdout, expected);
  assert.equal(run.status, 1, run.stderr);
});

test('bad options and a missing script end with code 2 and say why', () => {
  const cases = [
    { args: ['--date', '2026-13-01'], error: '--date needs YYYY-MM-DD' },
    { args: ['--frame', '0'], error: '--frame needs a whole number of milliseconds from 1 to 10000' },
    { args: ['--size', '800'], error: '--size needs WxH, such as 1280x720' },
    { args: ['--scene'], error: '--scene needs a scene name' },
    { args: ['--store', 'x.db'], error: '--store is not available here' },
    { args: ['--bogus'], error: 'unknown option --bogus' },
    { args: ['--script', '/nonexistent/script.txt'], error: 'cannot read the script /nonexistent/script.txt' },
  ];
  for (const c of cases) {
    const run = nodeRun(c.args);
    assert.equal(run.status, 2, `${c.args.join(' ')}: ${run.stderr}`);
    assert.ok(run.stderr.includes(c.error), `${c.args.join(' ')}: ${run.stderr}`);
    assert.equal(run.stdout, '');
  }
});
