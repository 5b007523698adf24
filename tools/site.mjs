// Where the browser build is, as scripts/web.sh leaves it, and the server the tests, the
// benchmark and the scripts load it from.
import { readdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './server.mjs';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const webBuild = process.env.WEB_BUILD_DIR || join(root, 'build-web');
export const site = join(webBuild, 'site');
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

// Serves `folder` (default the built site) with the tests' module under /test/, as the page's
// script hook asks for it; `tls` as serve() takes it.
export function serveSite(folder = site, { tls } = {}) {
  return serve(folder, { mounts: { '/test/': testModules }, tls });
}
