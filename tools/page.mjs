// The app in the page, as the tests, the benchmark and the scripts drive it: a phone's page,
// the app's own view of itself, taps on its named elements, and the walks through its menu.

// The phone they hold: upright, and turned.
export const portrait = { width: 412, height: 915, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true };
export const landscape = {
  width: 915,
  height: 412,
  deviceScaleFactor: 2.6,
  isMobile: true,
  hasTouch: true,
  isLandscape: true,
};

// A new page at the phone's size, with its console errors kept for the caller to show.
export async function phonePage(context, viewport = portrait) {
  const page = await context.newPage();
  await page.setViewport(viewport);
  page.messages = [];
  page.on('console', (m) => page.messages.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => page.messages.push(`pageerror: ${e.message}`));
  return page;
}

// Waits, at most `ms`, until the page's loader has started the app or failed.
export async function settled(page, ms = 10000) {
  await page.waitForFunction(() => window.KestrelmarkPage && window.KestrelmarkPage.state !== 'loading', {
    timeout: ms,
  });
  return page.evaluate(() => ({ state: KestrelmarkPage.state, failure: KestrelmarkPage.failure }));
}

// The app's own view of itself (KestrelmarkPage.appState): scene, frames, draws, focus notices,
// memory, the view, and every named element that is drawn with its rects and text.
export function appState(page) {
  return page.evaluate(() => KestrelmarkPage.appState());
}

// Waits, at most `ms`, until `check(state)` holds for the app's state; returns that state.
export async function waitForApp(page, check, ms = 10000, what = 'the app') {
  const until = Date.now() + ms;
  let state;
  for (;;) {
    state = await appState(page);
    if (check(state)) return state;
    if (Date.now() > until)
      throw new Error(`${what}: not reached in ${ms} ms (scene ${state.scene}, frame ${state.frame})`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

export const waitForScene = (page, scene, ms = 10000) =>
  waitForApp(page, (s) => s.scene === scene, ms, `scene ${scene}`);
export const waitForElement = (page, name, ms = 5000) =>
  waitForApp(page, (s) => !!s.elements[name], ms, `element ${name}`);

// The centre of a drawn element in CSS pixels.
export async function centreOf(page, name) {
  const state = await waitForElement(page, name);
  const [x, y, w, h] = state.elements[name].css;
  return { x: x + w / 2, y: y + h / 2 };
}

// A touch tap at the centre of the element, as a finger gives it. A tap that the browser does
// not take within 20 s says which it was and what the app was doing.
export async function tapElement(page, name) {
  const at = await centreOf(page, name);
  let timer;
  const stuck = new Promise((_, fail) => {
    timer = setTimeout(async () => {
      const state = await appState(page).catch((e) => ({ error: e.message }));
      fail(
        new Error(
          `the tap on ${name} was not taken in 20 s (scene ${state.scene}, frame ${state.frame}, ` +
            `advert ${state.advertShown}, ${state.error || ''}); the page said:\n${page.messages.join('\n')}`
        )
      );
    }, 20000);
  });
  try {
    await Promise.race([page.touchscreen.tap(at.x, at.y), stuck]);
  } finally {
    clearTimeout(timer);
  }
}

// The house advert may come up over the menu a few seconds in: closed by the back key, as a
// phone's user closes it (its close button has a test of its own).
export async function closeAdvert(page) {
  const state = await appState(page);
  if (!state.advertShown) return false;
  await page.keyboard.press('Escape');
  await waitForApp(page, (s) => !s.advertShown, 3000, 'the advert closed');
  return true;
}

// The menu's pages from the names to the scoreboard, as the whole-app script taps them.
export const setUpSingles = [
  'OnReadyClick',
  'singleMatchClick',
  'set1',
  'matchOkBtn',
  'Team1TossClick',
  'tossOkBtn',
  'choice1ServeClick',
  'choice1OkBtn',
  'choice2ReceiverClick',
  'choice2OkBtn',
];

// The menu asks for its advert five seconds in, and the house advert comes a moment later: a
// tap in the instant it comes up lands on it (and opens the store in a new tab). A long walk
// through the menu waits for the advert and closes it first.
export async function advertOutOfTheWay(page) {
  await waitForApp(page, (s) => s.advertShown, 10000, "the menu's advert");
  await closeAdvert(page);
}

export async function tapThrough(page, names) {
  for (const name of names) {
    await closeAdvert(page);
    await tapElement(page, name);
    // Each button moves the app on after a short step.
    await new Promise((done) => setTimeout(done, 450));
  }
}

export async function typeNames(page, first, second) {
  await advertOutOfTheWay(page);
  await tapElement(page, 'editText1');
  await page.keyboard.type(first);
  await tapElement(page, 'editText2');
  await page.keyboard.type(second);
  await page.keyboard.press('Enter');
}

// One animation frame of the page, and the next: whatever the app asked for is drawn by then.
export function nextFrames(page, count = 1) {
  return page.evaluate(
    (n) =>
      new Promise((done) => {
        const one = () => (--n < 0 ? done() : requestAnimationFrame(one));
        one();
      }),
    count
  );
}
