// Makes the README's pictures of the browser build held upright: the app in headless Chromium at
// 412 x 915 CSS pixels (one device pixel each, to keep the files small), taken from the page
// after real taps: the names page, the scoreboard in the first set and the final result screen.
// Writes docs/screenshots/phone-{names,scoreboard,final}.png.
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
  waitForScene,
} from '../tools/index.mjs';

const out = join(root, 'docs', 'screenshots');
const upright = { width: 412, height: 915, deviceScaleFactor: 1, isMobile: true, hasTouch: true };

const browser = await launch();
const server = await serveSite();
try {
  const context = await browser.createBrowserContext();
  const page = await phonePage(context, upright);
  await page.evaluateOnNewDocument(() => {
    Element.prototype.requestFullscreen = undefined;
  });
  // From the splash, which resets the match record as the app starts.
  await page.goto(server.url);
  await settled(page);
  await waitForScene(page, 'MainMenu', 15000);
  await typeNames(page, 'Ann Lee', 'Bo Chen');
  await closeAdvert(page);
  await page.screenshot({ path: join(out, 'phone-names.png') });

  await tapThrough(page, setUpSingles);
  await waitForScene(page, 'GamePlay', 5000);
  // 4 : 2, before the change of ends that this last possible set calls at 5.
  for (const side of ['team1Add', 'team2Add', 'team1Add', 'team1Add', 'team2Add', 'team1Add']) {
    await closeAdvert(page);
    await tapElement(page, side);
    await new Promise((done) => setTimeout(done, 400));
  }
  await waitForApp(page, (s) => s.elements.team1ScoreText?.text === '4', 3000, 'the score 4 : 2');
  await page.screenshot({ path: join(out, 'phone-scoreboard.png') });

  // The rest of the one set, then its result and the final result screen.
  for (
    let point = 0;
    point < 12 && !(await page.evaluate(() => !!KestrelmarkPage.appState().elements.resultOKBtn));
    ++point
  ) {
    await closeAdvert(page);
    await tapElement(page, 'team1Add');
    await new Promise((done) => setTimeout(done, 400));
  }
  await tapThrough(page, ['resultOKBtn']);
  await waitForApp(page, (s) => !!s.elements.finalResult, 5000, 'the final result screen');
  await closeAdvert(page);
  await new Promise((done) => setTimeout(done, 300));
  await page.screenshot({ path: join(out, 'phone-final.png') });
  await context.close();
} finally {
  await browser.close();
  await server.close();
}
