import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from 'react';

// A table that can grow with the years keeps only the rows in its scroll box (and a few around them) in the page.
// Rows share one height, measured from a drawn row so that it follows the text size; one row may carry a block of
// its own height under it (an open form), which moves every later row down by that much.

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
}

export function virtualWindow(
  scrollTop: number,
  viewport: number,
  rowHeight: number,
  count: number,
  overscan: number,
  extra: { index: number; height: number } | null = null,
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
 * The rows to draw in a scroll box. `box` is the element that scrolls; `measure` goes on any drawn row (its height
 * becomes the row height); `scrollToTop` brings the box back to its first row (after a new filter or order).
 */
export function useVirtualRows(box: RefObject<HTMLElement | null>, options: VirtualRowsOptions) {
  const { count, estimate, overscan = 8, extra = null } = options;
  const [rowHeight, setRowHeight] = useState(estimate);
  const [view, setView] = useState({ scrollTop: 0, height: 0 });
  const frame = useRef(0);

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const read = () => {
      frame.current = 0;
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
    return () => {
      el.removeEventListener('scroll', onScroll);
      resize?.disconnect();
      if (frame.current !== 0) cancelAnimationFrame(frame.current);
      frame.current = 0;
    };
  }, [box]);

  // Measured once per text size: rows of slightly different heights must not move the window back and forth, each
  // new first row measuring differently from the last.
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

  const scrollToTop = useCallback(() => {
    if (box.current) box.current.scrollTop = 0;
  }, [box]);

  // Before the box is laid out (and in tests without layout) a screenful is drawn.
  const viewport = view.height > 0 ? view.height : estimate * 20;
  return {
    ...virtualWindow(view.scrollTop, viewport, rowHeight, count, overscan, extra),
    rowHeight,
    measure,
    scrollToTop,
  };
}

/**
 * The drawn window of a paged list and its pages: `read` asks for the pages of the rows from `start` to `end` (one
 * past the last); the window's length follows the count of matching rows the last answer gave.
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
