// The day counting must hold across a change of daylight-saving time, so these run in a zone that has one. Node
// reads TZ again when it changes, so setting it before the first Date use is enough.
process.env.TZ = 'Europe/Bucharest';

import { describe, expect, it } from 'vitest';
import { daysBetween, formatDateRo, parseIsoDate, todayIso } from './dates';

describe('dates as local calendar days', () => {
  it('runs in a zone whose clocks change at the end of March', () => {
    // 2025-03-30 03:00 local became 04:00: that day lasts 23 hours.
    expect(parseIsoDate('2025-03-31').getTime() - parseIsoDate('2025-03-30').getTime()).toBe(23 * 3_600_000);
  });

  it.each([
    ['2024-01-05', 2024, 0, 5],
    ['2024-02-30', 2024, 2, 1],
    ['2024-13-01', 2025, 0, 1],
  ])('reads %s as a local midnight, rolling over what is out of range', (text, year, month, day) => {
    const date = parseIsoDate(text);
    expect([date.getFullYear(), date.getMonth(), date.getDate(), date.getHours(), date.getMinutes()]).toEqual([
      year,
      month,
      day,
      0,
      0,
    ]);
  });

  it.each([
    ['2024-01-05', '05.01.2024'],
    ['2025-12-31', '31.12.2025'],
    ['', '-'],
    [null, '-'],
    [undefined, '-'],
    ['nu e o dată', '-'],
  ])('formats %s as %s', (text, shown) => {
    expect(formatDateRo(text)).toBe(shown);
  });

  it.each([
    ['2025-03-30', '2025-04-02', 3, 'across the spring change'],
    ['2025-10-25', '2025-10-27', 2, 'across the autumn change'],
    ['2025-04-02', '2025-03-30', -3, 'backwards'],
    ['2024-02-28', '2024-03-01', 2, 'over a leap day'],
    ['2025-06-10', '2025-06-10', 0, 'on the same day'],
  ])('counts from %s to %s as %s days (%s)', (a, b, days) => {
    expect(daysBetween(a, b)).toBe(days);
  });

  it.each([
    [new Date(2025, 0, 5, 0, 0, 1), '2025-01-05'],
    [new Date(2025, 9, 26, 23, 59), '2025-10-26'],
    [new Date(2025, 2, 30, 4, 0), '2025-03-30'],
  ])('gives today as the local date', (now, text) => {
    expect(todayIso(now)).toBe(text);
  });
});
