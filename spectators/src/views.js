// The board's lists: NOW PLAYING (the tables whose match is on) and RESULTS (the finished
// matches, newest first, and their CSV). Every text goes in as text, never as markup.

import { csvText } from './csv.js';
import { clock, sideNames, timeOfDay } from './render.js';

function cells(doc, row, texts, tag = 'td') {
  for (const text of texts) {
    const cell = doc.createElement(tag);
    cell.textContent = text;
    row.append(cell);
  }
}

/** Fills a <table> with a header and rows of texts. */
export function fillTable(table, header, rows) {
  const doc = table.ownerDocument;
  const head = doc.createElement('thead');
  const top = doc.createElement('tr');
  cells(doc, top, header, 'th');
  head.append(top);
  const body = doc.createElement('tbody');
  for (const texts of rows) {
    const row = doc.createElement('tr');
    cells(doc, row, texts);
    body.append(row);
  }
  table.replaceChildren(head, body);
}

export const NOW_PLAYING_HEADER = ['table', 'side 1', 'side 2', 'sets', 'points', 'set', ''];

/** A row of NOW PLAYING for a table's match that is on. */
export function nowPlayingRow(table, state, note) {
  return [
    table,
    sideNames(state, 0),
    sideNames(state, 1),
    `${state.sides[0].sets}-${state.sides[1].sets}`,
    `${state.sides[0].score}-${state.sides[1].score}`,
    `${state.set} of ${state.setCount}`,
    note,
  ];
}

export const RESULTS_HEADER = ['finished', 'table', 'side 1', 'side 2', 'sets', 'set scores', 'duration'];

/** The local date of a moment, "2026-12-22". */
export function dayOf(ms) {
  const at = new Date(ms);
  const two = (n) => String(n).padStart(2, '0');
  return `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}`;
}

/** A finished match's row: when (the scorer's time of its last state), where, who, the score. */
export function resultRow(result) {
  const { state } = result;
  const seconds = state.sets.reduce((sum, set) => sum + set.seconds, 0);
  return [
    `${dayOf(state.time)} ${timeOfDay(state.time)}`,
    result.table,
    sideNames(state, 0),
    sideNames(state, 1),
    `${state.sides[0].sets}-${state.sides[1].sets}`,
    state.sets.map((set) => `${set.score[0]}-${set.score[1]}`).join(' '),
    clock(seconds),
  ];
}

/** The RESULTS view as a CSV text, with its header. */
export function resultsCsv(results) {
  return csvText([RESULTS_HEADER, ...results.map(resultRow)]);
}
