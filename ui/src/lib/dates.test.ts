// The day counting must hold across a change of daylight-saving time, so these run in a zone that has one. Node
// reads TZ again when it changes, so setting it before the first Date use is enough.
process.env.TZ = 'Europe/Bucharest';

import { describe, expect, it } from 'vitest';
import {
  appliedDate,
  daysBetween,
  formatDateRo,
  formatInstantRo,
  formatStampRo,
  longDateRo,
  parseIsoDate,
  parseTypedDate,
  readDateField,
  todayIso,
} from './dates';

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

describe('dates as typed', () => {
  it.each([
    ['17.12.2026', '2026-12-17'],
    [' 7.1.2026 ', '2026-01-07'],
    ['17/12/2026', '2026-12-17'],
    ['17-12-2026', '2026-12-17'],
    ['17.12.26', '2026-12-17'],
    ['2026-12-17', '2026-12-17'],
    ['29.02.2024', '2024-02-29'],
    ['29.02.2025', null],
    ['31.04.2026', null],
    ['00.01.2026', null],
    ['17.13.2026', null],
    ['12/17/2026', null],
    ['17.12', null],
    ['17.12.2026x', null],
    ['2026-02-30', null],
    ['', null],
  ])('%j is the day %j', (typed, iso) => {
    expect(parseTypedDate(typed)).toBe(iso);
  });

  it.each([
    ['2026-12-17', {}, { ok: true, value: '2026-12-17' }],
    ['', {}, { ok: false, message: 'Completați câmpul „Data emitere”.' }],
    ['', { optional: true }, { ok: true, value: null }],
    ['17.12', {}, { ok: false, message: '„Data emitere”: „17.12” nu este o dată. Scrieți ziua ca zz.ll.aaaa.' }],
  ])('the field value %j %j reads %j', (value, rules, reading) => {
    expect(readDateField(value, { label: 'Data emitere', ...rules })).toEqual(reading);
  });

  it.each([
    ['', ''],
    ['2026-03-02', '2026-03-02'],
    // Half typed, or no day that exists: no bound until the text names a day.
    ['02.03', ''],
    ['2026-02-31', ''],
  ])('the filter bound %j applies as %j', (value, applied) => {
    expect(appliedDate(value)).toBe(applied);
  });

  it('names days and months in Romanian, whatever the locale', () => {
    expect(longDateRo('2026-12-17')).toBe('joi, 17 decembrie 2026');
    expect(longDateRo('2027-03-01')).toBe('luni, 1 martie 2027');
  });
});

describe('formatStampRo', () => {
  it.each([
    ['202612171250', '17.12.2026 12:50'],
    ['20261217', '17.12.2026'],
    ['2026-12-17', '17.12.2026'],
    ['2026-12-17 09:05:33', '17.12.2026 09:05'],
    ['2026-12-17T09:05:33Z', '17.12.2026 09:05'],
    ['17.12.2026', '17.12.2026'],
    ['17/12/2026 08:00', '17.12.2026 08:00'],
    ['', '-'],
    [null, '-'],
    ['  ', '-'],
    // Not a day that exists, or not a date at all: shown as stored rather than guessed at.
    ['202613011200', '202613011200'],
    ['ieri', 'ieri'],
  ])('%j reads %j', (stored, shown) => {
    expect(formatStampRo(stored)).toBe(shown);
  });
});

describe('formatInstantRo', () => {
  it.each([
    // A token's expiry travels in UTC; the user reads it on the local clock, winter (+2) and summer (+3).
    ['2026-12-17T10:05:59Z', '17.12.2026 12:05'],
    ['2026-07-01T21:30:00Z', '02.07.2026 00:30'],
    ['2026-01-05T08:07:00+02:00', '05.01.2026 08:07'],
  ])('%s reads %s', (instant, shown) => {
    expect(formatInstantRo(new Date(instant))).toBe(shown);
  });
});
