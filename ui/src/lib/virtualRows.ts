import { useCallback, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';

// A table that can grow with the years keeps only the rows in its scroll box (and a few around them) in the page.
// Every drawn row that is handed `measureRow(index)` is measured, and keeps its height once it scrolls away, so rows
// of different heights (a name on two lines, an open panel under a row) still add up to the list's true height and
// its last row can be reached. Rows not measured yet count as the average of those measured. One row may carry a
// block of its own height under it (an open form), which moves every later row down by that much.

export interface VirtualWindow {
  /** First and one-past-last index drawn. */
  start: number;
  end: number;
  /** Heights of the empty space before and after the drawn rows, in pixels. */
  before: number;
  after: number;
}

export interface VirtualRowsOptions {
  count: number;
  /** Height of a row until one is measured, in pixels. */
  estimate: number;
  /** Rows drawn beyond each edge of the box, so a fast scroll rarely shows empty space. */
  overscan?: number;
  /** The row that carries a block under it, and the block's height. */
  extra?: { index: number; height: number } | null;
  /** A new value (a new search or order) brings the box back to its first row, whose rows are measured anew. */
  resetKey?: unknown;
}

type Extra = { index: number; height: number } | null;

/** The window of rows that share one height `rowHeight`. */
export function virtualWindow(
  scrollTop: number,
  viewport: number,
  rowHeight: number,
  count: number,
  overscan: number,
  extra: Extra = null,
): VirtualWindow {
  const extraAt = extra && extra.index >= 0 && extra.index < count ? extra : null;
  const extraHeight = extraAt?.height ?? 0;
  // The index whose row covers a given offset from the top of the rows.
  const indexAt = (offset: number) => {
    if (extraAt) {
      const extraTop = (extraAt.index + 1) * rowHeight;
      if (offset >= extraTop + extraHeight) return Math.floor((offset - extraHeight) / rowHeight);
      if (offset >= extraTop) return extraAt.index;
    }
    return Math.floor(offset / rowHeight);
  };
  const first = Math.max(0, Math.min(count, indexAt(Math.max(0, scrollTop))));
  const last = Math.min(count, indexAt(scrollTop + viewport) + 1);
  const start = Math.max(0, first - overscan);
  const end = Math.min(count, Math.max(last, first) + overscan);
  const top = (i: number) => i * rowHeight + (extraAt && i > extraAt.index ? extraHeight : 0);
  return { start, end, before: top(start), after: Math.max(0, top(count) - top(end)) };
}

/**
 * The rows to draw, given those drawn last (`previous`, or null), the window the box asks for now (`fresh`, with the
 * whole overscan) and the one it cannot do without (`inner`, with less of it). A row's height can depend on the rows
 * drawn with it (a table sizes its columns from them), so a row at the box's lower edge can leave the window when it
 * is drawn and come back when it is not, each time measured and drawn again: the rows drawn stay as they were while
 * they still cover `inner` and are not much more than `fresh`.
 */
export function steadyRange(
  previous: { start: number; end: number } | null,
  fresh: { start: number; end: number },
  inner: { start: number; end: number },
  overscan: number,
): { start: number; end: number } {
  if (
    previous !== null &&
    previous.start <= inner.start &&
    previous.end >= inner.end &&
    previous.end - previous.start <= fresh.end - fresh.start + overscan
  )
    return { start: previous.start, end: previous.end };
  return { start: fresh.start, end: fresh.end };
}

/** The offsets of a list's rows from the top of its first row. */
export interface RowOffsets {
  count: number;
  /** Row `i`'s offset; `top(count)` is the height of all the rows. */
  top: (index: number) => number;
}

/**
 * The offsets of `count` rows whose measured heights are `heights` (by index), the rows not measured `average` high,
 * and the block of `extra` under its row. Worked out from the measured rows alone: a list of 100,000 rows is drawn,
 * measured and searched at the cost of one of a hundred, instead of adding up every row's height on each drawing.
 */
export function rowOffsets(
  count: number,
  heights: ReadonlyMap<number, number>,
  average: number,
  extra: Extra = null,
): RowOffsets {
  const measured: number[] = [];
  for (const index of heights.keys()) if (index >= 0 && index < count) measured.push(index);
  measured.sort((a, b) => a - b);
  // How far the first k measured rows are from the average, together.
  const apart = new Float64Array(measured.length + 1);
  for (let k = 0; k < measured.length; k++) apart[k + 1] = apart[k]! + heights.get(measured[k]!)! - average;
  const block = extra !== null && extra.index >= 0 && extra.index < count ? extra : null;
  const top = (index: number) => {
    // The measured rows above the row.
    let lo = 0;
    let hi = measured.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (measured[mid]! < index) lo = mid + 1;
      else hi = mid;
    }
    return index * average + apart[lo]! + (block !== null && block.index < index ? block.height : 0);
  };
  return { count, top };
}

/** The window of rows at the offsets `rows` (from rowOffsets). */
export function sizedWindow(scrollTop: number, viewport: number, rows: RowOffsets, overscan: number): VirtualWindow {
  const { count, top } = rows;
  // The last row whose top is at or above the offset.
  const indexAt = (offset: number) => {
    let lo = 0;
    let hi = count;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (top(mid) <= offset) lo = mid;
      else hi = mid - 1;
    }
    return lo;
  };
  const first = Math.min(count, indexAt(Math.max(0, scrollTop)));
  const last = Math.min(count, indexAt(scrollTop + viewport) + 1);
  const start = Math.max(0, first - overscan);
  const end = Math.min(count, Math.max(last, first) + overscan);
  return { start, end, before: top(start), after: Math.max(0, top(count) - top(end)) };
}

/** An element's laid-out width and height, as one comparable text. */
function sizeOf(el: Element | null | undefined): string {
  if (!el) return '';
  const r = el.getBoundingClientRect();
  return `${r.width}x${r.height}`;
}

/** Measuring passes run in one commit before the next waits for a frame (React allows about fifty). */
const kSyncPasses = 8;
/** Times one row's height is taken again after its first measure. */
const kMeasuresPerRow = 4;

/**
 * The rows to draw in a scroll box. `box` is the element that scrolls; `measureRow(index)` goes on the element (or
 * elements) of the row drawn at an index; `measure` on any one row sets the height of rows not measured yet;
 * `scrollToTop` brings the box back to its first row.
 */
export function useVirtualRows(box: RefObject<HTMLElement | null>, options: VirtualRowsOptions) {
  const { count, estimate, overscan = 8, extra = null, resetKey } = options;
  const [rowHeight, setRowHeight] = useState(estimate);
  const [view, setView] = useState({ scrollTop: 0, height: 0 });
  const frame = useRef(0);
  /** Whether the user last left the box at its end (not at its top): new heights keep it there. */
  const atEnd = useRef(false);
  /** The box's scroll offset when `atEnd` was last read: another since then is a move not read yet. */
  const seenTop = useRef(0);

  // The heights measured so far, by index, with their sum for the average; `version` tells a change to the render.
  const sizes = useRef({ heights: new Map<number, number>(), times: new Map<number, number>(), sum: 0 });
  const [version, setVersion] = useState(0);
  /** Measuring passes in a row within one commit, and the frame the next waits for once they are many. */
  const passes = useRef({ count: 0, frame: 0 });
  const drawn = useRef(new Map<number, Set<HTMLElement>>());
  /** The index each drawn element was last handed to: an element React moves to another index leaves its old one. */
  const indexOf = useRef(new WeakMap<HTMLElement, number>());
  const [layoutTick, setLayoutTick] = useState(0);
  /** The size of the box's content as the last render left it. */
  const renderedSize = useRef('');

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const read = () => {
      frame.current = 0;
      atEnd.current = el.scrollTop > 0 && el.scrollTop + el.clientHeight >= el.scrollHeight - 2;
      seenTop.current = el.scrollTop;
      setView((v) =>
        v.scrollTop === el.scrollTop && v.height === el.clientHeight
          ? v
          : { scrollTop: el.scrollTop, height: el.clientHeight },
      );
    };
    // One update per frame, however many scroll events come in it.
    const onScroll = () => {
      if (frame.current === 0) frame.current = requestAnimationFrame(read);
    };
    read();
    el.addEventListener('scroll', onScroll, { passive: true });
    const resize = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(read);
    resize?.observe(el);
    // Rows that change height without a render of the list (a new text size) are measured again; a size the last
    // render left (a search's answer of another length) was measured by that render already.
    const content =
      typeof ResizeObserver === 'undefined'
        ? null
        : new ResizeObserver(() => {
            if (sizeOf(el.firstElementChild) !== renderedSize.current) setLayoutTick((t) => t + 1);
          });
    if (el.firstElementChild) content?.observe(el.firstElementChild);
    return () => {
      el.removeEventListener('scroll', onScroll);
      resize?.disconnect();
      content?.disconnect();
      if (frame.current !== 0) cancelAnimationFrame(frame.current);
      frame.current = 0;
    };
  }, [box]);

  // A new list starts at its top. Its rows are measured again as they are drawn, but until then they count as the
  // old list's rows at the same places: a search's key that still shows the old rows (its answer on the way) finds
  // every height as it was, instead of drawing and measuring the window again from an estimate, twice per key.
  const lastReset = useRef(resetKey);
  /** The rows drawn last, and the length of the list they were drawn from. */
  const drawnRange = useRef<{ start: number; end: number; count: number } | null>(null);
  let scrollTop = view.scrollTop;
  if (lastReset.current !== resetKey) {
    lastReset.current = resetKey;
    sizes.current.times = new Map();
    atEnd.current = false;
    // The box goes back to its top in this commit, so the rows to draw (and the pages to ask for) are those at the
    // top: a key typed far down a list would otherwise first ask the new search for the rows where the box was.
    scrollTop = 0;
    if (view.scrollTop !== 0) setView((v) => ({ ...v, scrollTop: 0 }));
  }
  const scrollToTop = useCallback(() => {
    atEnd.current = false;
    if (box.current) box.current.scrollTop = 0;
  }, [box]);
  useLayoutEffect(() => {
    if (resetKey !== undefined) scrollToTop();
  }, [resetKey, scrollToTop]);

  // Measured once per text size: the height of the rows nobody measured by index.
  const measuredAt = useRef('');
  const measure = useCallback((row: HTMLElement | null) => {
    if (!row) return;
    const textSize = getComputedStyle(document.documentElement).fontSize;
    if (measuredAt.current === textSize) return;
    const h = row.getBoundingClientRect().height;
    if (h > 0) {
      measuredAt.current = textSize;
      setRowHeight(h);
    }
  }, []);

  // One stable callback per index, so a render does not detach and attach every row.
  const callbacks = useRef(new Map<number, (el: HTMLElement | null) => void>());
  const measureRow = useCallback((index: number) => {
    let callback = callbacks.current.get(index);
    if (!callback) {
      callback = (el: HTMLElement | null) => {
        if (!el) return;
        const previous = indexOf.current.get(el);
        if (previous !== undefined && previous !== index) drawn.current.get(previous)?.delete(el);
        indexOf.current.set(el, index);
        let set = drawn.current.get(index);
        if (!set) drawn.current.set(index, (set = new Set()));
        set.add(el);
      };
      callbacks.current.set(index, callback);
    }
    return callback;
  }, []);

  // After every render: the drawn rows' heights; a change draws the list again with them.
  useLayoutEffect(() => {
    renderedSize.current = sizeOf(box.current?.firstElementChild);
    const { heights } = sizes.current;
    let changed = false;
    for (const [index, elements] of drawn.current) {
      let h = 0;
      for (const el of elements) {
        if (el.isConnected) h += el.getBoundingClientRect().height;
        else elements.delete(el);
      }
      if (elements.size === 0) {
        drawn.current.delete(index);
        callbacks.current.delete(index);
        continue;
      }
      if (h <= 0) continue;
      const old = heights.get(index);
      if (old !== undefined && Math.abs(old - h) < 0.5) continue;
      // A table sizes its columns from the rows it draws, so a row's height can swing with the window it is drawn in;
      // a row is measured again only a few times, so that the list settles instead of drawing itself for ever.
      const times = sizes.current.times.get(index) ?? 0;
      if (times >= kMeasuresPerRow) continue;
      sizes.current.times.set(index, times + 1);
      sizes.current.sum += h - (old ?? 0);
      heights.set(index, h);
      changed = true;
    }
    if (!changed) {
      passes.current.count = 0;
      return;
    }
    // Heights that change again as the rows they move are drawn (a jump from the end of a long list to its top) would
    // have the list draw itself again without end inside one commit: after a few passes the next waits for a frame.
    if (passes.current.count < kSyncPasses) {
      passes.current.count++;
      setVersion((v) => v + 1);
    } else if (passes.current.frame === 0) {
      passes.current.frame = requestAnimationFrame(() => {
        passes.current.frame = 0;
        passes.current.count = 0;
        setVersion((v) => v + 1);
      });
    }
  });
  useLayoutEffect(
    () => () => {
      if (passes.current.frame !== 0) cancelAnimationFrame(passes.current.frame);
      passes.current.frame = 0;
    },
    [],
  );

  // Left at the end, the box stays at the end while the rows there are measured; unless it was moved since (its
  // scroll event still to come), which the next read judges.
  useLayoutEffect(() => {
    const el = box.current;
    if (!el || !atEnd.current || el.scrollTop !== seenTop.current) return;
    el.scrollTop = el.scrollHeight;
    seenTop.current = el.scrollTop;
  }, [version, box]);

  const measuredCount = sizes.current.heights.size;
  const average = measuredCount > 0 ? sizes.current.sum / measuredCount : rowHeight;
  const tops = useMemo(() => {
    if (measuredCount === 0) return null;
    return rowOffsets(count, sizes.current.heights, average, extra);
    // `version` and `layoutTick` stand for the measured heights, which live in a ref.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [count, version, layoutTick, average, extra?.index, extra?.height, measuredCount]);

  // Before the box is laid out (and in tests without layout) a screenful is drawn.
  const viewport = view.height > 0 ? view.height : estimate * 20;
  const windowOf = (margin: number) =>
    tops === null
      ? virtualWindow(scrollTop, viewport, rowHeight, count, margin, extra)
      : sizedWindow(scrollTop, viewport, tops, margin);
  const previous = drawnRange.current?.count === count ? drawnRange.current : null;
  const { start, end } = steadyRange(previous, windowOf(overscan), windowOf(Math.floor(overscan / 2)), overscan);
  drawnRange.current = { start, end, count };
  const topOf = (i: number) =>
    tops !== null ? tops.top(i) : i * rowHeight + (extra && extra.index >= 0 && i > extra.index ? extra.height : 0);
  const window: VirtualWindow = { start, end, before: topOf(start), after: Math.max(0, topOf(count) - topOf(end)) };
  return { ...window, rowHeight: average, measure, measureRow, scrollToTop };
}

/**
 * The drawn window of a paged list and its pages: `read` asks for the pages of the rows from `start` to `end` (one
 * past the last); the window's length follows the count of matching rows the last answer gave. A new `resetKey`
 * (a new search or filter) starts at the top of its results.
 */
export function usePagedRows<P extends { countMatching: number | undefined }>(
  box: RefObject<HTMLElement | null>,
  options: Omit<VirtualRowsOptions, 'count'>,
  read: (start: number, end: number) => P,
) {
  const [count, setCount] = useState(0);
  const view = useVirtualRows(box, { ...options, count });
  const pages = read(view.start, view.end);
  const matching = pages.countMatching ?? 0;
  if (matching !== count) setCount(matching);
  return { view, pages, matching };
}
