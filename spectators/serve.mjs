// A small static server for the built board (dist/), and the app's site for phones under /app/:
//   node serve.mjs [--port N] [--host ADDR]... [--root DIR] [--app DIR]
// It prints "board: serving http://HOST:PORT/" for each address once it listens on all of them.
// A venue may serve dist/ and the site with any web server instead.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { dirname, extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const { values } = parseArgs({
  options: {
    port: { type: 'string', default: '8080' },
    host: { type: 'string', multiple: true, default: ['127.0.0.1'] },
    root: { type: 'string', default: join(dirname(fileURLToPath(import.meta.url)), 'dist') },
    app: { type: 'string' },
  },
});

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};
// What the app's site holds beside those.
const appTypes = {
  ...types,
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
};
const root = normalize(values.root + sep);
const app = values.app ? normalize(values.app + sep) : null;

const server = createServer(async (request, response) => {
  try {
    let path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    let base = root;
    let known = types;
    if (app && (path === '/app' || path.startsWith('/app/'))) {
      if (path === '/app') throw new Error('not served');
      path = path.slice('/app'.length);
      base = app;
      known = appTypes;
    }
    const file = normalize(join(base, path.endsWith('/') ? `${path}index.html` : path));
    if (!file.startsWith(base) || !(extname(file) in known)) throw new Error('not served');
    const body = await readFile(file);
    response.writeHead(200, { 'content-type': known[extname(file)], 'cache-control': 'no-cache' });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
});

// One server for each address, all on one port (the first's, when the port is 0).
const servers = [server, ...values.host.slice(1).map(() => createServer(server.listeners('request')[0]))];
let port = Number(values.port);
for (const [i, s] of servers.entries()) {
  await new Promise((done, fail) => {
    s.once('error', fail);
    s.listen(port, values.host[i], done);
  });
  port = s.address().port;
}
for (const s of servers) {
  const { address } = s.address();
  console.log(`board: serving http://${address.includes(':') ? `[${address}]` : address}:${port}/`);
}
