import { describe, expect, it } from 'vitest';
import { rowOffsets, sizedWindow, steadyRange, virtualWindow } from './virtualRows';

// 10,000 rows, every third twice as high (a customer's name on two lines), in a box of 600 pixels.
const COUNT = 10_000;
const heightOf = (i: number) => (i % 3 === 0 ? 82 : 41);
const VIEWPORT = 600;

/** Every row of `count` measured at `heightOf(index)`. */
const allMeasured = (count: number, heightOf: (i: number) => number) =>
  new Map(Array.from({ length: count }, (_, i) => [i, heightOf(i)] as const));

describe('rows of different heights', () => {
  const rows = rowOffsets(COUNT, allMeasured(COUNT, heightOf), 41);
  const total = rows.top(COUNT);

  it('add up to the list’s true height, so the box scrolls exactly to the end of the last row', () => {
    let sum = 0;
    for (let i = 0; i < COUNT; i++) sum += heightOf(i);
    expect(total).toBe(sum);
    const atEnd = sizedWindow(total - VIEWPORT, VIEWPORT, rows, 8);
    expect(atEnd.end).toBe(COUNT);
    expect(atEnd.after).toBe(0);
    // The drawn rows fill the space between the spacer above them and the end.
    let drawn = 0;
    for (let i = atEnd.start; i < atEnd.end; i++) drawn += heightOf(i);
    expect(atEnd.before + drawn).toBe(total);
  });

  it.each([0, 1234.5, total / 2, total - VIEWPORT - 1])('at %s pixels draw every row in view', (scrollTop) => {
    const w = sizedWindow(scrollTop, VIEWPORT, rows, 0);
    expect(rows.top(w.start)).toBeLessThanOrEqual(scrollTop);
    expect(rows.top(w.end)).toBeGreaterThanOrEqual(Math.min(total, scrollTop + VIEWPORT));
    expect(w.before + (rows.top(w.end) - rows.top(w.start)) + w.after).toBe(total);
  });

  it('count an open block under its row', () => {
    const withBlock = rowOffsets(10, new Map(), 40, { index: 3, height: 200 });
    expect(withBlock.top(4)).toBe(360);
    expect(withBlock.top(10)).toBe(600);
    // Inside the block, its row stays drawn.
    expect(sizedWindow(200, 100, withBlock, 0)).toMatchObject({ start: 3, end: 4, before: 120 });
  });

  it('of one height place the window as the measured rows do', () => {
    const even = rowOffsets(
      COUNT,
      allMeasured(COUNT, () => 41),
      41,
    );
    for (const scrollTop of [0, 4100, 200_000]) {
      expect(sizedWindow(scrollTop, VIEWPORT, even, 8)).toEqual(virtualWindow(scrollTop, VIEWPORT, 41, COUNT, 8));
    }
  });

  // 100,000 rows of which a few screens were measured (the top, the middle, the end), the others at the average:
  // every offset and window as adding up the heights row by row gives them.
  it.each([
    ['measured at the top', [[0, 60]], null],
    [
      'measured at the top, the middle and the end',
      [
        [0, 40],
        [50_000, 30],
        [99_970, 30],
      ],
      null,
    ],
    [
      'with a block under a measured row',
      [
        [0, 40],
        [99_970, 30],
      ],
      { index: 12, height: 230 },
    ],
    ['with a block under a row not measured', [[0, 40]], { index: 70_000, height: 230 }],
  ] as const)('%s', (_, spans, extra) => {
    const count = 100_000;
    const average = 40;
    const heights = new Map<number, number>();
    for (const [from, length] of spans)
      for (let i = from; i < from + length; i++) heights.set(i, i % 3 === 0 ? 82 : 41);
    const rows = rowOffsets(count, heights, average, extra);
    const sums = new Float64Array(count + 1);
    for (let i = 0; i < count; i++)
      sums[i + 1] = sums[i]! + (heights.get(i) ?? average) + (extra !== null && extra.index === i ? extra.height : 0);
    for (const i of [0, 1, 13, 59, 60, 61, 12_345, 50_000, 50_029, 50_030, 70_000, 70_001, 99_970, 99_999, count])
      expect(rows.top(i)).toBe(sums[i]);
    // The window from the summed heights: the rows from the last one whose top is at or above each edge.
    const at = (offset: number) => {
      let i = 0;
      while (i < count && sums[i + 1]! <= offset) i++;
      return i;
    };
    for (const scrollTop of [0, 500, 1_000_000, 2_000_000, 3_999_000, sums[count]! - VIEWPORT]) {
      const start = Math.max(0, at(scrollTop) - 8);
      const end = Math.min(count, at(scrollTop + VIEWPORT) + 1 + 8);
      expect(sizedWindow(scrollTop, VIEWPORT, rows, 8)).toEqual({
        start,
        end,
        before: sums[start],
        after: sums[count]! - sums[end]!,
      });
    }
  });
});

describe('the rows drawn from one measure to the next', () => {
  // The box asks for rows 0-17 with the whole overscan of 8, and cannot do without rows 0-13.
  const fresh = { start: 0, end: 17 };
  const inner = { start: 0, end: 13 };
  it.each([
    ['the first drawing takes the window asked for', null, fresh],
    [
      'a row at the lower edge that a measure moved out of the box stays drawn',
      { start: 0, end: 18 },
      { start: 0, end: 18 },
    ],
    ['a row that a measure moved into the box is not drawn again for it', { start: 0, end: 16 }, { start: 0, end: 16 }],
    ['rows scrolled past the window draw the window asked for', { start: 0, end: 12 }, fresh],
    ['rows scrolled away above draw the window asked for', { start: 2, end: 19 }, fresh],
    ['a window far longer than the one asked for is not kept', { start: 0, end: 40 }, fresh],
  ])('%s', (_case, previous, drawn) => {
    expect(steadyRange(previous, fresh, inner, 8)).toEqual(drawn);
  });
});
