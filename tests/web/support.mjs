// What the browser build's tests share beyond tools/: the native driver whose output the wasm
// builds must match, the wasm core's driver under Node, temporary folders, and one browser and
// one server for a test file.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { launch, root, serveSite, webBuild } from '../../tools/index.mjs';

export const nodeDriver = join(webBuild, 'wasm', 'kestrelmark-node.js');
export const nativeDriver = process.env.KESTRELMARK_NATIVE || join(root, 'build', 'kestrelmark');

// What the native headless driver prints for a script; the wasm builds must print the same.
export function nativeOutput(args, { input = '', status = 0, cwd } = {}) {
  if (!existsSync(nativeDriver))
    throw new Error(
      `no native driver at ${nativeDriver}: build the app first (scripts/setup.sh) or set KESTRELMARK_NATIVE`
    );
  const run = spawnSync(nativeDriver, ['--headless', ...args], { encoding: 'utf8', input, cwd, maxBuffer: 64 << 20 });
  if (run.status !== status) throw new Error(`the native driver failed (${run.status}): ${run.stderr}`);
  return run.stdout;
}

export function nodeRun(args, { input = '', cwd } = {}) {
  return spawnSync(process.execPath, [nodeDriver, ...args], { encoding: 'utf8', input, cwd, maxBuffer: 64 << 20 });
}

// A new folder under the system's temporary one, removed when the test process ends.
const temporaryFolders = [];
process.on('exit', () => {
  for (const f of temporaryFolders) rmSync(f, { recursive: true, force: true });
});
export function temporaryFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'kestrelmark-web-test-'));
  temporaryFolders.push(folder);
  return folder;
}

// One browser and one server for a test file's tests: started before them, closed after.
// Read `held.browser` and `held.server` inside the tests.
export function browserAndServer() {
  const held = { browser: null, server: null };
  before(async () => {
    held.browser = await launch();
    held.server = await serveSite();
  });
  after(async () => {
    await held.browser?.close();
    await held.server?.close();
  });
  return held;
}
