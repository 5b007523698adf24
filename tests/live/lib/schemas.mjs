// The JSON Schemas of docs/ compiled with ajv, and sample messages to build test cases from.
import Ajv2020 from 'ajv/dist/2020.js';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const repo = fileURLToPath(new URL('../../../', import.meta.url));

function load(name) {
  return JSON.parse(readFileSync(`${repo}docs/${name}.schema.json`, 'utf8'));
}

// strictTypes: a schema fragment that applies to a value of the wrong type is a mistake here.
const ajv = new Ajv2020({ allErrors: true, strictTypes: true, strictTuples: true });
export const stateSchemaValid = ajv.compile(load('live-state'));
export const eventSchemaValid = ajv.compile(load('live-event'));

export function schemaErrors(validate) {
  return ajv.errorsText(validate.errors);
}

/** A singles best of five in its third set, side 2 serving, side 1 having taken its time-out. */
export function singlesState() {
  return {
    v: 1,
    seq: 42,
    time: 1767261600000,
    type: 'singles',
    setCount: 5,
    set: 3,
    sides: [
      { name: 'ANN', sets: 1, score: 7, timeOutUsed: true },
      { name: 'BOB', sets: 1, score: 5, timeOutUsed: false },
    ],
    serve: { side: 2, server: 'BOB', receiver: 'ANN' },
    sets: [
      { score: [11, 7], seconds: 512 },
      { score: [9, 11], seconds: 601 },
    ],
    setSeconds: 245,
    timeOut: null,
    over: false,
    winner: null,
  };
}

/** A doubles best of three in its first set, with side 1's time-out running. */
export function doublesState() {
  return {
    v: 1,
    seq: 7,
    time: 1767261600000,
    type: 'doubles',
    setCount: 3,
    set: 1,
    sides: [
      { name: 'ANN', partner: 'CLARA', sets: 0, score: 4, timeOutUsed: true },
      { name: 'BOB', partner: '', sets: 0, score: 6, timeOutUsed: false },
    ],
    serve: { side: 1, server: 'CLARA', receiver: 'BOB' },
    sets: [],
    setSeconds: 300,
    timeOut: { side: 1, secondsLeft: 42.5 },
    over: false,
    winner: null,
  };
}

/** A finished best of one. */
export function finishedState() {
  return {
    v: 1,
    seq: 9000,
    time: 1767261600000,
    type: 'singles',
    setCount: 1,
    set: 1,
    sides: [
      { name: 'ANN', sets: 0, score: 10, timeOutUsed: false },
      { name: 'BOB', sets: 1, score: 12, timeOutUsed: false },
    ],
    serve: null,
    sets: [{ score: [10, 12], seconds: 900 }],
    setSeconds: 900,
    timeOut: null,
    over: true,
    winner: 2,
  };
}

/** A copy of `message` changed by `edit`, which may change the copy in place or return a value. */
export function edited(message, edit) {
  const copy = structuredClone(message);
  const result = edit(copy);
  return result === undefined ? copy : result;
}
