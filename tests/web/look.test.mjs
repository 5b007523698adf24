// The browser's renderer draws what the desktop's draws: pictures of the same states compared
// pixel by pixel with the native renderer's (the live app on the page's canvas, and the headless
// program in the page drawing off the page), over the whole screen and over each element's
// rectangle as the app's test hook gives it. Text is drawn by two font engines (the browser's
// and FreeType's) from the same DejaVu Sans: edges differ by a pixel, places do not.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { appState, landscape, phonePage, portrait, root, settled } from '../../tools/index.mjs';
import { browserAndServer, nativeOutput, temporaryFolder } from './support.mjs';

const held = browserAndServer();

// At most this much, of 255, each channel on average: over the whole screen, and over any one
// element's rectangle (where a small label's text edges weigh more).
const wholeLimit = 8;
const elementLimit = 24;

function today() {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

// The mean absolute difference per channel between two pictures, over the whole and over each
// rect named: `ours` is a PNG, or null for the page's canvas as it stands; `theirs` a PNG.
function compare(page, ours, theirs, rects) {
  return page.evaluate(
    async (ours, theirs, rects) => {
      const pixels = async (png) => {
        const canvas = document.createElement('canvas');
        const context = canvas.getContext('2d');
        if (!png) return KestrelmarkPage.readPixels(0, 0, KestrelmarkPage.canvas.width, KestrelmarkPage.canvas.height);
        const picture = await createImageBitmap(new Blob([new Uint8Array(png)], { type: 'image/png' }));
        canvas.width = picture.width;
        canvas.height = picture.height;
        context.drawImage(picture, 0, 0);
        return context.getImageData(0, 0, canvas.width, canvas.height);
      };
      const [a, b] = [await pixels(ours), await pixels(theirs)];
      if (a.width !== b.width || a.height !== b.height) return { size: [a.width, a.height, b.width, b.height] };
      const mad = ([x0, y0, w, h]) => {
        const sum = [0, 0, 0];
        for (let y = Math.max(0, y0); y < Math.min(a.height, y0 + h); ++y)
          for (let x = Math.max(0, x0); x < Math.min(a.width, x0 + w); ++x) {
            const i = 4 * (y * a.width + x);
            for (let k = 0; k < 3; ++k) sum[k] += Math.abs(a.data[i + k] - b.data[i + k]);
          }
        return sum.map((s) => s / Math.max(1, w * h));
      };
      const elements = {};
      for (const [name, rect] of Object.entries(rects)) if (rect[2] > 0 && rect[3] > 0) elements[name] = mad(rect);
      return { whole: mad([0, 0, a.width, a.height]), elements };
    },
    ours && [...ours],
    [...theirs],
    rects
  );
}

function assertAlike(result, what) {
  assert.equal(result.size, undefined, `${what}: the pictures' sizes differ: ${result.size}`);
  assert.ok(
    Math.max(...result.whole) <= wholeLimit,
    `${what}: ${result.whole.map((v) => v.toFixed(2))} of 255 over the screen`
  );
  const off = Object.entries(result.elements).filter(([, m]) => Math.max(...m) > elementLimit);
  assert.deepEqual(
    off.map(([n, m]) => `${n}: ${m.map((v) => v.toFixed(1))}`),
    [],
    `${what}: elements drawn otherwise`
  );
  assert.ok(Object.keys(result.elements).length > 5, `${what}: no element rectangles to compare`);
}

for (const scene of ['MainMenu', 'GamePlay']) {
  for (const [held_, viewport] of [
    ['upright', portrait],
    ['turned', landscape],
  ]) {
    test(`the ${scene} scene on a phone held ${held_} looks as the desktop draws it`, async () => {
      const context = await held.browser.createBrowserContext();
      try {
        const page = await phonePage(context, viewport);
        await page.goto(`${held.server.url}?scene=${scene}`);
        assert.equal((await settled(page)).state, 'ready');
        const state = await appState(page);
        const [w, h] = state.view.pixels;
        const shot = join(temporaryFolder(), 'native.png');
        nativeOutput(['--scene', scene, '--size', `${w}x${h}`, '--date', today()], {
          input: `frames 1\nscreenshot ${shot}\n`,
        });
        const rects = Object.fromEntries(Object.entries(state.elements).map(([n, e]) => [n, e.pixels]));
        assertAlike(await compare(page, null, readFileSync(shot), rects), `${scene} at ${w}x${h}`);
      } finally {
        await context.close();
      }
    });
  }
}

test('the headless program in the page draws the whole app as the native one does', async () => {
  const context = await held.browser.createBrowserContext();
  try {
    const page = await phonePage(context, landscape);
    await page.goto(held.server.url);
    assert.equal((await settled(page)).state, 'ready');
    // The whole-app script with a picture after each page of the set-up, mid-match, at the end
    // of the set, on the final screen and with the share's panel up.
    const lines = readFileSync(join(root, 'tests/fixtures/scripts/whole-app.txt'), 'utf8').split('\n');
    const shots = [];
    const script = lines
      .flatMap((line, i) => {
        if (!/^(wait|tap (choice2OkBtn|resultOKBtn|shareBtnOnFinal))/.test(line) || i % 3) return [line];
        shots.push(`/tmp/shot-${shots.length}.png`);
        return [line, `screenshot ${shots.at(-1)}`];
      })
      .join('\n');
    const size = '1600x900';
    const cache = temporaryFolder();
    const options = ['--date', '2026-12-22', '--size', size, '--cache', cache];
    const inPage = await page.evaluate((s, o) => KestrelmarkPage.runScript(s, o), script, options);
    const nativeShots = temporaryFolder();
    const nativeScript = script.replaceAll('screenshot /tmp/', `screenshot ${nativeShots}/`);
    assert.equal(inPage.output, nativeOutput(options, { input: nativeScript }));
    assert.ok(shots.length >= 6, `only ${shots.length} pictures`);
    for (const [i, shot] of shots.entries()) {
      const ours = Buffer.from(
        await page.evaluate(async (path) => Array.from(await KestrelmarkPage.readFile(path)), shot)
      );
      const result = await compare(page, ours, readFileSync(join(nativeShots, `shot-${i}.png`)), {});
      assert.ok(Math.max(...result.whole) <= wholeLimit, `picture ${i}: ${result.whole}`);
    }
  } finally {
    await context.close();
  }
});

// Arabic "Said" and "Nabil", and "Ali" between Latin, joined as written and with a zero-width
// non-joiner between each letter, which keeps them apart and draws as nothing.
const ZWNJ = '\u200c';
const joiningNames = [
  ['Said', '\u0633\u0639\u064a\u062f'],
  ['Nabil', '\u0646\u0628\u064a\u0644'],
  ['Ali between Latin', 'ANN - \u0639\u0644\u064a - BOB'],
];
const apart = (name) => name.replace(/[\u0600-\u06ff](?=[\u0600-\u06ff])/g, (c) => c + ZWNJ);

test('the page draws a name in a joining script joined, and a right-to-left name from the right', async () => {
  const context = await held.browser.createBrowserContext();
  try {
    const page = await phonePage(context, landscape);
    await page.goto(`${held.server.url}?scene=MainMenu`);
    assert.equal((await settled(page)).state, 'ready');
    // The field as the page lays it out, and the driver's pictures on a screen of the page's
    // canvas, so that the field lies at the same place in them (a turned phone's canvas is wider
    // than 1280 units, and the card keeps to its middle).
    const { elements } = await appState(page);
    const field = elements.editText1.canvas;
    const [, , canvasWidth, canvasHeight] = elements.MainMenu.canvas;
    const screen = `${Math.round(canvasWidth)}x${Math.round(canvasHeight)}`;
    const shots = [];
    const shoot = (text) => {
      shots.push(`/tmp/name-${shots.length}.png`);
      return `type editText1 ${text}\nframes 1\nscreenshot ${shots.at(-1)}\n`;
    };
    // Alef then beh last: the alef, a tall stroke, stands right of the wide, low beh.
    const script = joiningNames.map(([, name]) => shoot(name) + shoot(apart(name))).join('') + shoot('\u0627\u0628');
    const run = await page.evaluate(
      (s) => KestrelmarkPage.runScript(s.script, ['--scene', 'MainMenu', '--date', '2026-12-22', '--size', s.screen]),
      { script, screen }
    );
    assert.equal(run.code, 0, run.output);
    // The white ink in the field: its extent across, and the column with the most of it.
    const inks = [];
    for (const shot of shots)
      inks.push(
        await page.evaluate(
          async (path, [x0, y0, w, h]) => {
            const png = await KestrelmarkPage.readFile(path);
            const picture = await createImageBitmap(new Blob([png], { type: 'image/png' }));
            const canvas = new OffscreenCanvas(picture.width, picture.height);
            const context = canvas.getContext('2d');
            context.drawImage(picture, 0, 0);
            const data = context.getImageData(x0, y0, w, h).data;
            let minX = w,
              maxX = -1,
              tallest = -1,
              most = -1;
            for (let x = 0; x < w; ++x) {
              let count = 0;
              for (let y = 0; y < h; ++y) {
                const i = 4 * (y * w + x);
                count += data[i] + data[i + 1] + data[i + 2] > 500;
              }
              if (count) [minX, maxX] = [Math.min(minX, x), x];
              if (count > most) [most, tallest] = [count, x];
            }
            return { width: maxX - minX, middle: (minX + maxX) / 2, tallest };
          },
          shot,
          field
        )
      );
    joiningNames.forEach(([what], i) => {
      const [joined, kept] = [inks[2 * i], inks[2 * i + 1]];
      assert.ok(joined.width > 10, `${what}: nothing drawn`);
      assert.ok(joined.width < kept.width - 4, `${what}: joined ${joined.width} px, apart ${kept.width} px`);
    });
    const alefBeh = inks.at(-1);
    assert.ok(alefBeh.tallest > alefBeh.middle, `the alef at ${alefBeh.tallest}, the name's middle ${alefBeh.middle}`);
  } finally {
    await context.close();
  }
});
