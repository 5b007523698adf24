// Makes the site a server serves from the staged one (scripts/web.sh stages the page, its loader,
// the module, the fonts, the icons, the manifest, the live feed's script and the worker's code):
// every file but the page (index.html), the manifest and the worker (sw.js) gets the first 12
// hex digits of its SHA-256 in its name (loader.js -> loader.0123456789ab.js), so a browser may
// keep it for good and the service worker may take it from the browser's cache; the three that
// keep their names are the ones a browser asks for by name.
// The names are in one generated file, the site's file map files.HASH.js, which the page loads
// before its loader and the worker imports:
//   self.KestrelmarkSite = {"files": {NAME: HASHED NAME, ...}, "stored": [...], "live": [...]}
// files: every staged name to the name it is served under; stored: what the worker keeps for use
// without a network (the map itself it adds); live: what it keeps once live scores are set up.
// The page's and the manifest's references ("loader.js" in quotes) are rewritten to the hashed
// names; the worker gets the map's name, the build's version (a hash of the whole site and the
// worker's code: any change makes a new cache) and the app's version. Beside them, _headers: the
// headers each file wants, in the form the common static hosts read (docs/deploy.md).
//   node hash-site.mjs STAGE SITE --app-version VERSION [--live FILE]...
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

// The files that keep their names.
export const unhashed = ['index.html', 'manifest.webmanifest', 'sw.js'];

// What the page may load and connect to: its own files, the wasm compiled, the sound's worker
// made from a blob (which imports the module's script as a blob too), a data: or blob: picture
// (a share's), and the live scores' broker over secure WebSockets.
export const contentSecurityPolicy = [
  "default-src 'self'",
  "script-src 'self' blob: 'wasm-unsafe-eval'",
  "worker-src 'self' blob:",
  "connect-src 'self' wss:",
  "img-src 'self' data: blob:",
  "style-src 'self' 'unsafe-inline'",
  "object-src 'none'",
  "base-uri 'self'",
].join('; ');

// The headers each file wants: a hashed file is kept for a year, the three that keep their names
// are asked for again each time (a new version is seen at once), every answer carries the policy.
export function headersFile(hashedFiles) {
  const block = (path, headers) => [path, ...headers.map((h) => `  ${h}`)].join('\n');
  return (
    [
      block('/*', [`Content-Security-Policy: ${contentSecurityPolicy}`, 'X-Content-Type-Options: nosniff']),
      ...['/', ...unhashed.map((f) => `/${f}`)].map((path) => block(path, ['Cache-Control: no-cache'])),
      ...hashedFiles.map((f) => block(`/${f}`, ['Cache-Control: public, max-age=31536000, immutable'])),
    ].join('\n') + '\n'
  );
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

function filesOf(folder) {
  const walk = (at) =>
    readdirSync(at).flatMap((name) => {
      const path = join(at, name);
      return statSync(path).isDirectory() ? walk(path) : [relative(folder, path).split(sep).join('/')];
    });
  return walk(folder).sort();
}

// name.ext -> name.HASH.ext, in the same folder.
export function hashedName(file, bytes) {
  const hash = sha256(bytes).slice(0, 12);
  const slash = file.lastIndexOf('/');
  const dot = file.lastIndexOf('.');
  return dot > slash ? `${file.slice(0, dot)}.${hash}${file.slice(dot)}` : `${file}.${hash}`;
}

// Every quoted reference to a staged name, "NAME", becomes its hashed name.
function rewritten(text, files) {
  let out = text;
  for (const [name, hashed] of Object.entries(files)) out = out.split(`"${name}"`).join(`"${hashed}"`);
  return out;
}

// Writes the site into `site` (emptied first) from `stage`; returns {version, map, files}.
export function hashSite(stage, site, { appVersion, live = [] }) {
  const staged = filesOf(stage);
  for (const need of unhashed)
    if (!staged.includes(need)) throw new Error(`${join(stage, need)} is missing: the stage is not a whole site`);
  for (const name of live) if (!staged.includes(name)) throw new Error(`${join(stage, name)} is missing`);
  rmSync(site, { recursive: true, force: true });
  const write = (name, bytes) => {
    mkdirSync(dirname(join(site, name)), { recursive: true });
    writeFileSync(join(site, name), bytes);
  };
  const files = {};
  for (const name of staged) {
    if (unhashed.includes(name)) continue;
    const bytes = readFileSync(join(stage, name));
    files[name] = hashedName(name, bytes);
    write(files[name], bytes);
  }
  const stored = ['index.html', 'manifest.webmanifest', ...Object.keys(files).filter((f) => !live.includes(f))];
  const body = JSON.stringify({
    files,
    stored: stored.map((f) => files[f] || f),
    live: live.map((f) => files[f]),
  });
  const mapText =
    "// The site's file map, written by scripts/web.sh (backends/web/shell/hash-site.mjs): read by the page and\n" +
    '// its service worker.\n' +
    `self.KestrelmarkSite = ${body};\n`;
  const map = hashedName('files.js', mapText);
  const withMap = { ...files, 'files.js': map };
  const page = rewritten(readFileSync(join(stage, 'index.html'), 'utf8'), withMap);
  const manifest = rewritten(readFileSync(join(stage, 'manifest.webmanifest'), 'utf8'), withMap);
  const worker = readFileSync(join(stage, 'sw.js'), 'utf8');
  const version = sha256(
    [map, page, manifest, worker].map((part) => sha256(part)).join('\n') + '\n' + appVersion
  ).slice(0, 16);
  write(map, mapText);
  write('_headers', headersFile([...Object.values(files), map].sort()));
  write('index.html', page);
  write('manifest.webmanifest', manifest);
  write(
    'sw.js',
    worker
      .replace("'@VERSION@'", `'${version}'`)
      .replace("'@APP_VERSION@'", `'${appVersion}'`)
      .replace("'@SITE_FILES@'", `'${map}'`)
  );
  return { version, map, files: withMap };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { values, positionals } = parseArgs({
    allowPositionals: true,
    options: { 'app-version': { type: 'string' }, live: { type: 'string', multiple: true, default: [] } },
  });
  if (positionals.length !== 2 || !values['app-version']) {
    console.error('usage: node hash-site.mjs STAGE SITE --app-version VERSION [--live FILE]...');
    process.exit(2);
  }
  try {
    const { version } = hashSite(positionals[0], positionals[1], {
      appVersion: values['app-version'],
      live: values.live,
    });
    console.log(version);
  } catch (error) {
    console.error(`hash-site: ${error.message}`);
    process.exit(1);
  }
}
