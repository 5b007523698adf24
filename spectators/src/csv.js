// CSV as every CSV of the project is written (RFC 4180, lines ended with CRLF): a cell that
// holds a comma, a double quote, a CR or an LF is quoted, its quotes doubled; NUL is never
// written; a cell that begins with =, +, -, @, TAB or CR gets a leading apostrophe, so that a
// spreadsheet shows it as text instead of running it as a formula. tests/fixtures/csv-cases.json
// holds the cases that every CSV writer of the project is held to.

const FORMULA_START = /^[=+\-@\t\r]/;
const NEEDS_QUOTES = /[",\r\n]/;

/** One cell's text as it is written. */
export function csvCell(value) {
  let text = String(value ?? '').replaceAll('\0', '');
  if (FORMULA_START.test(text)) text = `'${text}`;
  return NEEDS_QUOTES.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

/** Rows of cells as a CSV text, every line ended with CRLF. */
export function csvText(rows) {
  return rows.map((row) => `${row.map(csvCell).join(',')}\r\n`).join('');
}
