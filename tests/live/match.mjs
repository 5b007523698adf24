// A table tennis match as the test publisher plays it, with the app's rules where the board can
// see them: a set ends at 11 against 9 or fewer, or from 10 : 10 on at a lead of two or at 21;
// the service changes every second point and every point from 10 : 10; the other side serves
// first in the next set; one time-out per side per match. Each change returns the events it
// makes; state() gives the state message (without seq and time, which the publisher adds).

export class Match {
  constructor({
    type = 'singles',
    setCount = 3,
    names = ['ANN', 'BOB'],
    partners = ['CLARA', 'DAN'],
    firstServer = 1,
    now = 0,
  } = {}) {
    this.type = type;
    this.setCount = setCount;
    this.players = [0, 1].map((i) => (type === 'doubles' ? [names[i], partners[i]] : [names[i]]));
    this.firstServer = firstServer;
    this.set = 1;
    this.score = [0, 0];
    this.setsWon = [0, 0];
    this.sets = [];
    this.timeOutUsed = [false, false];
    this.timeOut = null;
    this.setStart = now;
    this.over = false;
    this.winner = null;
    this.setDecided = false;
  }

  get toWin() {
    return (this.setCount + 1) / 2;
  }

  /** The side (1 or 2) that serves first in the set in play. */
  get setFirstServer() {
    return this.set % 2 === 1 ? this.firstServer : 3 - this.firstServer;
  }

  serve() {
    const played = this.score[0] + this.score[1];
    const changes = played < 20 ? Math.floor(played / 2) : 10 + (played - 20);
    const first = this.setFirstServer - 1;
    // Doubles: the receiver serves next, and the partner of the last server receives.
    let server = [first, 0];
    let receiver = [1 - first, 0];
    for (let i = 0; i < changes; i++) [server, receiver] = [receiver, [server[0], 1 - server[1]]];
    const nameOf = ([s, p]) => this.players[s][p % this.players[s].length];
    return { side: server[0] + 1, server: nameOf(server), receiver: nameOf(receiver) };
  }

  #decided() {
    const [a, b] = this.score;
    const high = Math.max(a, b);
    const low = Math.min(a, b);
    return (high >= 11 && low <= 9) || (low >= 10 && (high - low >= 2 || high >= 21));
  }

  point(side, now) {
    if (this.over || this.setDecided || this.timeOut) throw new Error('no point can be scored now');
    this.score[side - 1] += 1;
    const events = [{ kind: 'point', side, set: this.set, score: [...this.score] }];
    if (!this.#decided()) return events;
    this.setDecided = true;
    const seconds = Math.floor((now - this.setStart) / 1000);
    this.sets.push({ score: [...this.score], seconds });
    this.setsWon[side - 1] += 1;
    events.push({
      kind: 'setEnd',
      set: this.set,
      score: [...this.score],
      winner: side,
      seconds,
      sets: [...this.setsWon],
    });
    if (this.setsWon[side - 1] === this.toWin) {
      this.over = true;
      this.winner = side;
      events.push({ kind: 'matchEnd', winner: side, sets: [...this.setsWon] });
    }
    return events;
  }

  takeBack(side) {
    if (this.over || this.setDecided || this.score[side - 1] === 0) throw new Error('nothing to take back');
    this.score[side - 1] -= 1;
    return [{ kind: 'takeBack', side, set: this.set, score: [...this.score] }];
  }

  nextSet(now) {
    if (this.over || !this.setDecided) throw new Error('the set is not over');
    this.set += 1;
    this.score = [0, 0];
    this.setStart = now;
    this.setDecided = false;
    return [];
  }

  startTimeOut(side) {
    if (this.timeOutUsed[side - 1] || this.timeOut || this.over) throw new Error('no time-out now');
    this.timeOutUsed[side - 1] = true;
    this.timeOut = { side, secondsLeft: 60 };
    return [{ kind: 'timeOut', side, phase: 'start' }];
  }

  endTimeOut() {
    if (!this.timeOut) throw new Error('no time-out runs');
    const { side } = this.timeOut;
    this.timeOut = null;
    return [{ kind: 'timeOut', side, phase: 'end' }];
  }

  state(now) {
    const doubles = this.type === 'doubles';
    return {
      v: 1,
      type: this.type,
      setCount: this.setCount,
      set: this.set,
      sides: [0, 1].map((i) => ({
        name: this.players[i][0],
        ...(doubles ? { partner: this.players[i][1] } : {}),
        sets: this.setsWon[i],
        score: this.score[i],
        timeOutUsed: this.timeOutUsed[i],
      })),
      serve: this.over ? null : this.serve(),
      sets: this.sets.map((s) => ({ score: [...s.score], seconds: s.seconds })),
      setSeconds: this.setDecided ? this.sets.at(-1).seconds : Math.floor((now - this.setStart) / 1000),
      timeOut: this.timeOut ? { ...this.timeOut } : null,
      over: this.over,
      winner: this.winner,
    };
  }
}

/** A seeded source of numbers in [0, 1), so that a played match can be played again. */
export function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/**
 * A whole match as a list of steps ({ op: 'point', side } and so on), for tests and the demo.
 * Side 1 wins about `bias` of the rallies; one side takes its time-out in the second set.
 */
export function playedMatch({ seed = 1, setCount = 3, bias = 0.5, timeOutSide = 0 } = {}) {
  const next = random(seed);
  const match = new Match({ setCount });
  const steps = [];
  while (!match.over) {
    if (match.setDecided) {
      steps.push({ op: 'nextSet' });
      match.nextSet(0);
      continue;
    }
    if (timeOutSide && match.set === 2 && !match.timeOutUsed[timeOutSide - 1] && match.score[0] === 3) {
      steps.push({ op: 'startTimeOut', side: timeOutSide }, { op: 'endTimeOut' });
      match.startTimeOut(timeOutSide);
      match.endTimeOut();
    }
    const side = next() < bias ? 1 : 2;
    if (next() < 0.05 && match.score[side - 1] > 0) {
      steps.push({ op: 'takeBack', side });
      match.takeBack(side);
      continue;
    }
    steps.push({ op: 'point', side });
    match.point(side, 0);
  }
  return steps;
}

/** Carries out one step of playedMatch() on `match`; returns its events. */
export function apply(match, step, now) {
  switch (step.op) {
    case 'point':
      return match.point(step.side, now);
    case 'takeBack':
      return match.takeBack(step.side);
    case 'nextSet':
      return match.nextSet(now);
    case 'startTimeOut':
      return match.startTimeOut(step.side);
    case 'endTimeOut':
      return match.endTimeOut();
    default:
      throw new Error(`unknown step ${step.op}`);
  }
}
