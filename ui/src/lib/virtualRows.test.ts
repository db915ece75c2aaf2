import { describe, expect, it } from 'vitest';
import { rowTops, sizedWindow, steadyRange, virtualWindow } from './virtualRows';

// 10,000 rows, every third twice as high (a customer's name on two lines), in a box of 600 pixels.
const COUNT = 10_000;
const heightOf = (i: number) => (i % 3 === 0 ? 82 : 41);
const VIEWPORT = 600;

describe('rows of different heights', () => {
  const tops = rowTops(COUNT, heightOf);
  const total = tops[COUNT]!;

  it('add up to the list’s true height, so the box scrolls exactly to the end of the last row', () => {
    let sum = 0;
    for (let i = 0; i < COUNT; i++) sum += heightOf(i);
    expect(total).toBe(sum);
    const atEnd = sizedWindow(total - VIEWPORT, VIEWPORT, tops, 8);
    expect(atEnd.end).toBe(COUNT);
    expect(atEnd.after).toBe(0);
    // The drawn rows fill the space between the spacer above them and the end.
    let drawn = 0;
    for (let i = atEnd.start; i < atEnd.end; i++) drawn += heightOf(i);
    expect(atEnd.before + drawn).toBe(total);
  });

  it.each([0, 1234.5, total / 2, total - VIEWPORT - 1])('at %s pixels draw every row in view', (scrollTop) => {
    const w = sizedWindow(scrollTop, VIEWPORT, tops, 0);
    expect(tops[w.start]!).toBeLessThanOrEqual(scrollTop);
    expect(tops[w.end]!).toBeGreaterThanOrEqual(Math.min(total, scrollTop + VIEWPORT));
    expect(w.before + (tops[w.end]! - tops[w.start]!) + w.after).toBe(total);
  });

  it('count an open block under its row', () => {
    const withBlock = rowTops(10, () => 40, { index: 3, height: 200 });
    expect(withBlock[4]).toBe(360);
    expect(withBlock[10]).toBe(600);
    // Inside the block, its row stays drawn.
    expect(sizedWindow(200, 100, withBlock, 0)).toMatchObject({ start: 3, end: 4, before: 120 });
  });

  it('of one height place the window as the measured rows do', () => {
    const even = rowTops(COUNT, () => 41);
    for (const scrollTop of [0, 4100, 200_000]) {
      expect(sizedWindow(scrollTop, VIEWPORT, even, 8)).toEqual(virtualWindow(scrollTop, VIEWPORT, 41, COUNT, 8));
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
