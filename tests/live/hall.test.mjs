// docs/live.md's hall recipe, as a club follows it: one laptop runs scripts/board.sh --hall
// with phones as scorers; a phone opens a table's join link on the venue's network and scores,
// and the board shows it on the hall's TV (through the laptop's address) and on the laptop
// itself (through loopback). Needs the browser build (scripts/web.sh).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { launch, served, site, tapElement, waitForApp } from '../../tools/index.mjs';
import { freePort, hallInterface, startProcess, temporaryFolder } from './lib/processes.mjs';
import { joinLinks, openPhone } from './lib/phone.mjs';
import { readCard } from './lib/board.mjs';
import { repo } from './lib/schemas.mjs';

let browser;
let hall;
before(async () => {
  if (!existsSync(join(site, served('live.js'))))
    throw new Error(`no browser build at ${site}: run scripts/web.sh first`);
  hall = await hallInterface();
  browser = await launch();
});
after(() => browser?.close());

test('the hall recipe: one laptop, the board on the TV and the laptop, a phone scoring', async (t) => {
  if (!hall) {
    t.skip('this machine has no network interface beside loopback');
    return;
  }
  const [port, wsPort, httpPort] = [await freePort(), await freePort(), await freePort()];
  const folder = temporaryFolder('hall');
  t.after(() => folder.remove());
  const laptop = startProcess(
    'bash',
    [
      join(repo, 'scripts/board.sh'),
      ...['--hall', hall.name, '--venue', 'club night', '--tables', '4', '--phones', '--site', site],
      ...['--port', String(port), '--ws-port', String(wsPort), '--http-port', String(httpPort), '--dir', folder.dir],
    ],
    { ready: /board: broker log in .*\n/, seconds: 120 }
  );
  t.after(() => laptop.stop());
  await laptop.started;
  const output = laptop.output();
  const tv = `http://${hall.address}:${httpPort}/?venue=club night&broker=ws://${hall.address}:${wsPort}`;
  assert.ok(output.includes(`board: open ${tv}\n`), output);
  assert.ok(output.includes(`board: the app's site is http://${hall.address}:${httpPort}/app/\n`), output);
  assert.match(output, /^board: organiser password: \w+/m);
  const links = joinLinks(output, 'board');
  assert.deepEqual(Object.keys(links), [
    'club night/table-1',
    'club night/table-2',
    'club night/table-3',
    'club night/table-4',
  ]);
  assert.ok(links['club night/table-2'].startsWith(`http://${hall.address}:${httpPort}/app/#live=`));

  const boards = [];
  for (const url of [tv, `http://127.0.0.1:${httpPort}/?venue=club night&broker=ws://127.0.0.1:${wsPort}`]) {
    const page = await browser.newPage();
    t.after(() => page.close());
    await page.setViewport({ width: 1920, height: 1080 });
    await page.goto(url);
    await page.waitForSelector('#connection[data-state="connected"]', { timeout: 10000 });
    boards.push(page);
  }

  const { page: phone } = await openPhone(t, browser, links['club night/table-2']);
  await waitForApp(phone, (s) => s.liveMark === 'live: connected', 10000, 'the phone connected');
  for (let i = 0; i < 3; i++) await tapElement(phone, 'team1Add');
  await tapElement(phone, 'team2Add');
  for (const board of boards) {
    await board.bringToFront();
    await board.waitForFunction(
      () =>
        document.querySelector('.card[data-table="table-2"] .side1 .score')?.textContent === '3' &&
        document.querySelector('.card[data-table="table-2"] .side2 .score')?.textContent === '1',
      { timeout: 10000 }
    );
    const card = await readCard(board, 'table-2');
    assert.deepEqual(
      card.sides.map((s) => [s.name, s.score]),
      [
        ['ANN', '3'],
        ['BOB', '1'],
      ]
    );
  }
});
