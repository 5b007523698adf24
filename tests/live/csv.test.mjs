// The board's CSV writer against the cases every CSV writer of the project is held to
// (tests/fixtures/csv-cases.json), and the RESULTS view's CSV.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { csvCell, csvText } from '../../spectators/src/csv.js';
import { resultsCsv } from '../../spectators/src/views.js';
import { finishedState, edited, repo } from './lib/schemas.mjs';

const cases = JSON.parse(readFileSync(`${repo}tests/fixtures/csv-cases.json`, 'utf8'));

test('cells, as every CSV writer writes them', async (t) => {
  for (const { name, in: text, out } of cases.cells) await t.test(name, () => assert.equal(csvCell(text), out));
});

test('tables, as every CSV writer writes them', async (t) => {
  for (const { name, rows, text } of cases.tables) await t.test(name, () => assert.equal(csvText(rows), text));
});

test("the results' CSV: a header, a row a match, hostile names made harmless", () => {
  const state = edited(finishedState(), (m) => {
    m.time = new Date(2026, 11, 22, 19, 4).getTime();
    m.sides[0].name = '=HYPERLINK("http://x","y")';
    m.sides[1].name = 'Lee, Bo';
  });
  assert.equal(
    resultsCsv([{ table: '@table 1', id: 'm1', state }]),
    'finished,table,side 1,side 2,sets,set scores,duration\r\n' +
      `2026-12-22 19:04,'@table 1,"'=HYPERLINK(""http://x"",""y"")","Lee, Bo",0-1,10-12,15:00\r\n`
  );
});
