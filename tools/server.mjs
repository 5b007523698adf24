// A static file server on 127.0.0.1 at a port the system picks, over http or https: the one
// server of the tests, the benchmark and the scripts. Every answer is fresh (no-cache), so a test
// that changes a file sees the change on the next request, but for the site's content-hashed
// files (name.0123456789ab.ext), which never change under their names and are cached for a year,
// as docs/deploy.md has a host serve them; the service worker's scope is its own
// folder, and the pages carry their own Content-Security-Policy, so no other header is needed.
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { extname, resolve, sep } from 'node:path';

export const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
};

// A file whose name carries its content's hash (backends/web/shell/hash-site.mjs).
export const hashedName = /\.[0-9a-f]{12}(\.[^./]+)?$/;

// The file a request's path names under `folder` and `mounts` ({'/test/': folder}, each
// prefix ending in '/'), or null when it names nothing there: a path that leaves its folder,
// a folder without an index.html, a file that is not there.
function fileFor(path, folder, mounts) {
  let base = folder;
  let rest = path;
  for (const [prefix, mounted] of Object.entries(mounts)) {
    if (path.startsWith(prefix)) {
      base = mounted;
      rest = path.slice(prefix.length - 1);
      break;
    }
  }
  base = resolve(base);
  const file = resolve(base, '.' + (rest.endsWith('/') ? rest + 'index.html' : rest));
  if (!file.startsWith(base + sep) || !existsSync(file) || statSync(file).isDirectory()) return null;
  return file;
}

// Serves `folder`, and each of `mounts` under its prefix; over https with `tls` ({ cert, key },
// PEM files' paths); `headers(path)` may give more headers for an answer, or replace these. Resolves to { url, missing, requests, close }: `missing` holds paths (such
// as '/loader.js') that answer 404 as if the file were not there; `requests` lists every path
// asked for, in order; `close()` ends open connections too.
export async function serve(folder, { mounts = {}, tls, headers = () => ({}) } = {}) {
  const answer = (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400, { 'content-type': 'text/plain' }).end('bad path');
      return;
    }
    served.requests.push(path);
    const file = served.missing.has(path) ? null : fileFor(path, folder, mounts);
    let body;
    try {
      body = file && readFileSync(file);
    } catch {
      // Removed or unreadable since the look: as good as not there.
    }
    if (!body) {
      response.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
      return;
    }
    response.writeHead(200, {
      'content-type': contentTypes[extname(file)] || 'application/octet-stream',
      'cache-control': hashedName.test(path) ? 'public, max-age=31536000, immutable' : 'no-cache',
      ...headers(path),
    });
    response.end(body);
  };
  const server = tls
    ? createHttpsServer({ cert: readFileSync(tls.cert), key: readFileSync(tls.key) }, answer)
    : createHttpServer(answer);
  // Every connection from its first byte on. Chromium opens spare connections that carry no
  // request, and server.close() waits for them without end (they are not idle to it, and its
  // timeouts stop with the close); closeAllConnections() ends them but not one still in its TLS
  // handshake. So close() ends each socket itself.
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.once('close', () => sockets.delete(socket));
  });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', done);
  });
  const served = {
    url: `${tls ? 'https' : 'http'}://127.0.0.1:${server.address().port}/`,
    missing: new Set(),
    requests: [],
    close: () =>
      new Promise((done) => {
        server.close(done);
        for (const socket of sockets) socket.destroy();
      }),
  };
  return served;
}
