// A new version published while a page of the old one is mid-match: it is stored in the
// background and the match goes on, never reloaded, the new version saying nothing on the
// scoreboard; the old page still finds every file of its build it loads later, from its build's
// cache, also once the new worker has taken over (another page asked for it); at the menu the
// page says "A new version is ready", and its button reloads the page in the new version, whose
// worker then lets the old build's cache go.
import assert from 'node:assert/strict';
import { appendFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import {
  appState,
  portrait,
  publishSite,
  settled,
  setUpSingles,
  siteMap,
  tapThrough,
  typeNames,
  waitForApp,
  waitForScene,
} from '../../tools/index.mjs';
import { browserAndServer, contextAndServer, openTab, temporaryFolder } from './support.mjs';

const held = browserAndServer();

// A build of the site that says which it is, as window.kestrelmarkBuild.
const publish = (folder, build) =>
  publishSite(folder, {
    change: (staged) => appendFileSync(join(staged, 'loader.js'), `\nwindow.kestrelmarkBuild = ${build};\n`),
  });

const cacheNames = (page) => page.evaluate(async () => (await caches.keys()).sort());
const notice = (page) =>
  page.evaluate(() => {
    const box = document.getElementById('update-notice');
    return {
      hidden: box.hidden,
      text: box.querySelector('p').textContent,
      button: box.querySelector('button').textContent,
    };
  });
// Fetches a file of the page's own build as the page would, and answers its status.
const statusOf = (page, file) => page.evaluate(async (file) => (await fetch(file)).status, file);

test('a new version published mid-match waits for the menu, and the old page finds its files meanwhile', async (t) => {
  const folder = temporaryFolder();
  const one = publish(folder, 1);
  const { context, server } = await contextAndServer(t, held, folder);
  const page = await openTab({ server }, context, { viewport: portrait, path: '?scene=MainMenu' });
  assert.equal((await settled(page)).state, 'ready', page.messages.join('\n'));
  await page.waitForFunction(() => navigator.serviceWorker.controller && KestrelmarkPage.offline === 'ready', {
    timeout: 15000,
  });
  assert.deepEqual(await cacheNames(page), [`kestrelmark-${one.version}`]);

  // Mid-match.
  await typeNames(page, 'ann', 'bob');
  await tapThrough(page, setUpSingles);
  await waitForScene(page, 'GamePlay', 5000);
  await tapThrough(page, ['team1Add']);
  await waitForApp(page, (s) => s.elements.team1ScoreText?.text === '1', 3000, 'the point');
  await page.evaluate(() => {
    window.sameDocument = true;
  });

  // Version 2 replaces version 1 on the server, and the page hears of it.
  const two = publish(folder, 2);
  const asked = server.requests.length;
  await page.evaluate(() => KestrelmarkPage.checkForUpdate());
  // Stored, and waiting.
  await page.waitForFunction(() => KestrelmarkPage.update === 'ready' && !!KestrelmarkPage.registration.waiting, {
    timeout: 15000,
  });
  const still = async (what) => {
    const state = await appState(page);
    assert.deepEqual(
      {
        same: await page.evaluate(() => window.sameDocument === true && window.kestrelmarkBuild),
        scene: state.scene,
        score: state.elements.team1ScoreText?.text,
        notice: (await notice(page)).hidden,
      },
      { same: 1, scene: 'GamePlay', score: '1', notice: true },
      what
    );
  };
  await still('the match was reloaded, or the scoreboard offers the new version');

  // Files of version 1 the page had not loaded yet come from its build's cache: the server has
  // only version 2's now.
  const fonts = ['fonts/DejaVuSans-latin-ext.woff2', 'fonts/DejaVuSans-Bold-latin-ext.woff2'].map((f) => one.files[f]);
  assert.equal(await statusOf(page, fonts[0]), 200);

  // Another page has version 2 take over: this one is served by the new worker from now on.
  await page.evaluate(
    () =>
      new Promise((done) => {
        navigator.serviceWorker.addEventListener('controllerchange', done, { once: true });
        KestrelmarkPage.registration.waiting.postMessage({ kind: 'take-over' });
      })
  );
  await still('the match was reloaded when the new worker took over');
  assert.equal(await statusOf(page, fonts[1]), 200);
  assert.ok(
    !server.requests.slice(asked).some((p) => fonts.includes(p.slice(1))),
    `asked the server for version 1: ${server.requests.slice(asked)}`
  );
  assert.deepEqual(await cacheNames(page), [`kestrelmark-${one.version}`, `kestrelmark-${two.version}`].sort());

  // At the menu the new version is offered, and its button reloads the page in it.
  await tapThrough(page, ['mainMenuBtn', 'confirmationYesBtn']);
  await waitForScene(page, 'MainMenu', 5000);
  assert.deepEqual(await notice(page), { hidden: false, text: 'A new version is ready', button: 'Update now' });
  await Promise.all([page.waitForNavigation(), page.click('#update-notice button')]);
  assert.equal((await settled(page)).state, 'ready', page.messages.join('\n'));
  assert.equal(await page.evaluate(() => window.kestrelmarkBuild), 2);
  assert.equal(await page.evaluate(() => KestrelmarkPage.build), siteMap(folder).name);
  // No page of version 1 is open now: its cache goes.
  await page.waitForFunction(
    async (v) => (await caches.keys()).join() === `kestrelmark-${v}`,
    { timeout: 15000 },
    two.version
  );
});
