// One card per table. Every text goes in through textContent or an attribute, never as markup:
// names come from whoever scores at the table.

function part(doc, parent, tag, className, text = '') {
  const node = doc.createElement(tag);
  node.className = className;
  node.textContent = text;
  parent.append(node);
  return node;
}

function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

export function createCard(doc, table) {
  const root = doc.createElement('article');
  root.className = 'card';
  root.dataset.table = table;
  const head = part(doc, root, 'header', 'card-head');
  part(doc, head, 'h2', 'table-name', table).title = table;
  const set = part(doc, head, 'span', 'set');
  // The columns' names, over the sides' sets and points.
  const legend = part(doc, root, 'div', 'legend');
  part(doc, legend, 'span', 'legend-sets', 'sets');
  part(doc, legend, 'span', 'legend-points', 'points');
  const sides = [1, 2].map((n) => {
    const row = part(doc, root, 'div', `side side${n}`);
    const serve = part(doc, row, 'span', 'serve', '●');
    serve.setAttribute('aria-label', 'serves');
    const names = part(doc, row, 'span', 'names');
    const name = part(doc, names, 'span', 'name');
    const partner = part(doc, names, 'span', 'partner');
    const tag = part(doc, row, 'span', 'tag');
    const sets = part(doc, row, 'span', 'sets');
    sets.title = 'sets won';
    const score = part(doc, row, 'span', 'score');
    return { row, serve, name, partner, tag, sets, score };
  });
  const serveLine = part(doc, root, 'div', 'serve-line');
  const foot = part(doc, root, 'footer', 'card-foot');
  const history = part(doc, foot, 'span', 'history');
  const status = part(doc, foot, 'span', 'status');
  return { root, set, sides, serveLine, history, status, seq: 0 };
}

export function clock(seconds) {
  const m = Math.floor(seconds / 60);
  const s = String(seconds % 60).padStart(2, '0');
  return m >= 60 ? `${Math.floor(m / 60)}:${String(m % 60).padStart(2, '0')}:${s}` : `${m}:${s}`;
}

/** Writes the parts of a card that change only with a new state message. */
export function fillCard(card, state) {
  card.seq = state.seq;
  card.root.dataset.seq = String(state.seq);
  setText(card.set, state.over ? `best of ${state.setCount}` : `set ${state.set} · best of ${state.setCount}`);
  state.sides.forEach((side, i) => {
    const view = card.sides[i];
    const serving = !state.over && state.serve !== null && state.serve.side === i + 1;
    view.row.classList.toggle('serving', serving);
    view.row.classList.toggle('winner', state.over && state.winner === i + 1);
    setText(view.name, side.name);
    setText(view.partner, side.partner ?? '');
    view.partner.hidden = state.type !== 'doubles';
    view.name.title = side.name;
    view.partner.title = side.partner ?? '';
    setText(view.tag, state.over && state.winner === i + 1 ? 'WIN' : side.timeOutUsed ? 'T' : '');
    view.tag.title = view.tag.textContent === 'T' ? 'time-out taken' : '';
    setText(view.sets, String(side.sets));
    setText(view.score, String(side.score));
  });
  const line =
    state.type === 'doubles' && !state.over && state.serve !== null
      ? `${state.serve.server} → ${state.serve.receiver}`
      : '';
  setText(card.serveLine, line);
  card.serveLine.hidden = line === '';
  card.history.replaceChildren(
    ...state.sets.map((set) => {
      const item = card.root.ownerDocument.createElement('span');
      item.textContent = `${set.score[0]}-${set.score[1]}`;
      item.title = clock(set.seconds);
      return item;
    })
  );
  card.root.classList.toggle('finished', state.over);
}

/** The time of day of a moment on the board's clock, "19:04". */
export function timeOfDay(ms) {
  const at = new Date(ms);
  return `${String(at.getHours()).padStart(2, '0')}:${String(at.getMinutes()).padStart(2, '0')}`;
}

/** "ANN", or "ANN / CLARA" in doubles. */
export function sideNames(state, i) {
  const side = state.sides[i];
  return state.type === 'doubles' && side.partner ? `${side.name} / ${side.partner}` : side.name;
}

/**
 * Writes what changes with the board's clock and the scorers' links: offline, staleness and a
 * running time-out's countdown, all judged on when the board received the table's messages.
 * `link` is the table's scorers' link (Tables.linkOf) or null.
 */
export function fillStatus(card, entry, { now, stale, link }) {
  const { state } = entry;
  const offline = !state.over && link !== null && !link.online;
  let text = '';
  if (state.over) {
    const winner = state.sides[state.winner - 1];
    // Version 2: a match the referee awarded.
    text = state.awarded
      ? `awarded to ${winner.name}`
      : `won by ${winner.name} ${winner.sets}-${state.sides[2 - state.winner].sets}`;
  } else if (offline) {
    text = link.since === null ? 'scorer offline' : `scorer offline since ${timeOfDay(link.since)}`;
  } else if (stale) {
    const quiet = Math.max(0, now - entry.seenAt);
    text = quiet < 60000 ? `no news for ${Math.floor(quiet / 1000)} s` : `no news for ${Math.floor(quiet / 60000)} min`;
  } else if (state.timeOut !== null) {
    const left = state.timeOut.secondsLeft - (now - entry.seenAt) / 1000;
    text = `time-out ${state.sides[state.timeOut.side - 1].name} ${Math.max(0, Math.ceil(left))} s`;
  } else if (state.expedite) {
    // Version 2: the expedite system is in, with the receiving side's good returns so far.
    text = `expedite, returns ${state.expedite.returns}`;
  }
  setText(card.status, text);
  card.root.classList.toggle('offline', offline);
  card.root.classList.toggle('stale', stale && !offline);
  card.root.classList.toggle('timeout', !state.over && !stale && !offline && state.timeOut !== null);
}
