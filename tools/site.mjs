// Where the browser build is, as scripts/web.sh leaves it, and the server the tests, the
// benchmark and the scripts load it from.
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { hashSite } from '../backends/web/shell/hash-site.mjs';
import { serve } from './server.mjs';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const webBuild = process.env.WEB_BUILD_DIR || join(root, 'build-web');
export const site = join(webBuild, 'site');
// The same files under their plain names, as scripts/web.sh staged them before hashing.
export const stage = join(webBuild, 'stage');
// The tests' own module beside the site (the headless program behind the page's script hook).
export const testModules = join(webBuild, 'test');

// Every file of the built site, as paths relative to it with forward slashes.
export function siteFiles() {
  const walk = (folder) =>
    readdirSync(folder).flatMap((name) => {
      const path = join(folder, name);
      return statSync(path).isDirectory() ? walk(path) : [relative(site, path).split(sep).join('/')];
    });
  return walk(site).sort();
}

// The site's file map (files.HASH.js): {files: {NAME: HASHED}, stored, live}, of `folder`.
export function siteMap(folder = site) {
  const name = readdirSync(folder).find((f) => /^files\.[0-9a-f]{12}\.js$/.test(f));
  if (!name) throw new Error(`${folder} has no file map: run scripts/web.sh first`);
  const text = readFileSync(join(folder, name), 'utf8');
  return { name, ...JSON.parse(text.slice(text.indexOf('{'), text.lastIndexOf('}') + 1)) };
}

// A file of the site by its plain name, as it is served (its hashed name), from the root.
export function served(name, folder = site) {
  const map = siteMap(folder);
  return map.files[name] || name;
}

// The build's version and the app's, as the site's service worker carries them.
export function versionsOf(folder = site) {
  const worker = readFileSync(join(folder, 'sw.js'), 'utf8');
  return {
    version: /const VERSION = '([0-9a-f]+)'/.exec(worker)[1],
    appVersion: /const APP_VERSION = '([^']*)'/.exec(worker)[1],
  };
}

// Publishes a build of the site into `folder` (emptied first), as scripts/web.sh makes it: the
// staged files, changed first by `change(stagedFolder)` (which may write into them), hashed.
// Resolves to {version, map, files} (backends/web/shell/hash-site.mjs).
export function publishSite(folder, { change = () => {}, appVersion = versionsOf().appVersion } = {}) {
  const staged = mkdtempSync(join(tmpdir(), 'kestrelmark-stage-'));
  try {
    cpSync(stage, staged, { recursive: true });
    change(staged);
    return hashSite(staged, folder, { appVersion, live: ['live.js'] });
  } finally {
    rmSync(staged, { recursive: true, force: true });
  }
}

// Serves `folder` (default the built site) with the tests' module under /test/, as the page's
// script hook asks for it; `tls` and `headers` as serve() takes them.
export function serveSite(folder = site, { tls, headers } = {}) {
  return serve(folder, { mounts: { '/test/': testModules }, tls, headers });
}

// The headers a host gives each path from a _headers file (its text): blocks of a path, "/*"
// for every path, and its indented "Name: value" lines; every block that matches applies, in
// order. As headers(path) for serve(), names in lower case.
export function headersFrom(text) {
  const blocks = [];
  for (const line of text.split('\n')) {
    if (!line.trim()) continue;
    if (!/^\s/.test(line)) blocks.push({ path: line.trim(), headers: {} });
    else {
      const at = line.indexOf(':');
      blocks.at(-1).headers[line.slice(0, at).trim().toLowerCase()] = line.slice(at + 1).trim();
    }
  }
  return (path) => Object.assign({}, ...blocks.filter((b) => b.path === '/*' || b.path === path).map((b) => b.headers));
}
