// The live grid on a wide screen (a hall TV, the desk's laptop): every card of a page on the
// screen at once, as large as the screen allows, with no scrolling. Beyond what fits at a
// readable size (at most MAX_PER_PAGE cards) the grid shows pages in turn. A narrow or upright
// screen (a phone) gets one column that scrolls instead.

export const MAX_PER_PAGE = 32;
/** A card's preferred shape, width over height. */
export const CARD_ASPECT = 1.5;
/** The smallest card unit (CSS px) a page may shrink to before the cards go onto more pages. */
export const MIN_UNIT = 150;

/** Whether a screen of this size shows the fitted grid. */
export function fitsScreen(width, height) {
  return width >= 900 && width > height;
}

/**
 * The grid for `count` cards in `width` x `height` CSS px with `gap` between them: the columns
 * and rows that give the largest card unit, the unit being the card's height when the card has
 * its preferred shape (a card that is wider or taller than that shape only gains room).
 */
export function fitGrid(count, width, height, gap) {
  let best = null;
  for (let cols = 1; cols <= Math.max(1, count); cols++) {
    const rows = Math.max(1, Math.ceil(count / cols));
    const cardWidth = (width - gap * (cols - 1)) / cols;
    const cardHeight = (height - gap * (rows - 1)) / rows;
    const unit = Math.min(cardWidth / CARD_ASPECT, cardHeight);
    if (!best || unit > best.unit) best = { cols, rows, cardWidth, cardHeight, unit };
  }
  return best;
}

/**
 * How `count` cards go onto pages of the screen: { perPage, pages, grid }. A page holds at most
 * MAX_PER_PAGE cards, and fewer when the cards would be smaller than MIN_UNIT; the pages share
 * the cards evenly, so that the last page is not a single card.
 */
export function pageLayout(count, width, height, gap) {
  let perPage = Math.min(Math.max(count, 1), MAX_PER_PAGE);
  while (perPage > 1 && fitGrid(perPage, width, height, gap).unit < MIN_UNIT) perPage -= 1;
  const pages = Math.max(1, Math.ceil(count / perPage));
  const even = Math.ceil(count / pages) || 1;
  return { perPage: even, pages, grid: fitGrid(even, width, height, gap) };
}
