// Makes the pictures of the browser build on a phone, held upright and turned: the app in
// headless Chromium at 412 x 915 CSS pixels and at 915 x 412 (one device pixel each, to keep the
// files small), taken from the page after real taps: the names page, the scoreboard in the first
// set, its sound settings, a time-out with its END, the set's result with its UNDO, and the final
// result screen.
// Writes docs/screenshots/phone-{names,scoreboard,sound,time-out,result,final}.png upright and
// phone-{...}-turned.png turned.
//   node scripts/web-screenshots.mjs        (after scripts/web.sh)
import { join } from 'node:path';
import {
  closeAdvert,
  launch,
  phonePage,
  root,
  serveSite,
  settled,
  setUpSingles,
  tapElement,
  tapThrough,
  typeNames,
  waitForApp,
  waitForElement,
  waitForScene,
} from '../tools/index.mjs';

const out = join(root, 'docs', 'screenshots');
const phones = [
  ['', { width: 412, height: 915, deviceScaleFactor: 1, isMobile: true, hasTouch: true }],
  ['-turned', { width: 915, height: 412, deviceScaleFactor: 1, isMobile: true, hasTouch: true }],
];
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

const browser = await launch();
const server = await serveSite();
try {
  for (const [suffix, viewport] of phones) {
    const shot = (name) => page.screenshot({ path: join(out, `phone-${name}${suffix}.png`) });
    const context = await browser.createBrowserContext();
    const page = await phonePage(context, viewport);
    await page.evaluateOnNewDocument(() => {
      Element.prototype.requestFullscreen = undefined;
    });
    // From the splash, which resets the match record as the app starts.
    await page.goto(server.url);
    await settled(page);
    await waitForScene(page, 'MainMenu', 15000);
    await typeNames(page, 'Ann Lee', 'Bo Chen');
    await closeAdvert(page);
    await shot('names');

    await tapThrough(page, setUpSingles);
    await waitForScene(page, 'GamePlay', 5000);
    // 4 : 2, before the change of ends that this last possible set calls at 5.
    for (const side of ['team1Add', 'team2Add', 'team1Add', 'team1Add', 'team2Add', 'team1Add']) {
      await closeAdvert(page);
      await tapElement(page, side);
      await pause(400);
    }
    await waitForApp(page, (s) => s.elements.team1ScoreText?.text === '4', 3000, 'the score 4 : 2');
    await shot('scoreboard');

    // The sound settings, from the top bar's SOUND.
    await tapThrough(page, ['soundToggle']);
    await waitForElement(page, 'soundSettingsClose');
    await shot('sound');
    await tapThrough(page, ['soundSettingsClose']);
    await waitForApp(page, (s) => !s.elements.soundSettingsClose, 3000, 'the sound settings closed');

    // A time-out of side 2, two seconds in, and its END.
    await tapThrough(page, ['tOut1Team2']);
    await waitForApp(page, (s) => s.elements.timeOutBannerCount?.text === '58', 5000, 'the time-out');
    await shot('time-out');
    await tapThrough(page, ['timeOutEnd']);
    await waitForApp(page, (s) => !s.elements.timeOutBanner && s.elements.team1Add.interactable, 3000, 'its end');

    // The rest of the one set, then its result and the final result screen.
    for (
      let point = 0;
      point < 12 && !(await page.evaluate(() => !!KestrelmarkPage.appState().elements.resultOKBtn));
      ++point
    ) {
      await closeAdvert(page);
      await tapElement(page, 'team1Add');
      await pause(400);
    }
    await closeAdvert(page);
    await shot('result');
    await tapThrough(page, ['resultOKBtn']);
    await waitForApp(page, (s) => !!s.elements.finalResult, 5000, 'the final result screen');
    await closeAdvert(page);
    await pause(300);
    await shot('final');
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
