import { describe, expect, it } from 'vitest';
import { formatNumberInput, formatNumberRo, parseRomanianNumber, readNumberField } from './numbers';

describe('reading a typed number', () => {
  it.each([
    ['1250,50', 1250.5],
    ['1.250,50', 1250.5],
    ['1250.50', 1250.5],
    ['1 250,50', 1250.5],
    ['1\u00a0250,50', 1250.5],
    ['1\u202f250,50', 1250.5],
    ['1,250.50', 1250.5],
    ['-3,5', -3.5],
    ['\u22123,5', -3.5],
    ['  12,5  ', 12.5],
    ['+7', 7],
    ['0', 0],
    ['-0', 0],
    ['0,125', 0.125],
    ['0.125', 0.125],
    [',5', 0.5],
    ['2,675', 2.675],
    ['1.250.000', 1250000],
    ['1.250.000,75', 1250000.75],
    ['1 250 000', 1250000],
    ['1 250.500', 1250.5],
    ['99,99', 99.99],
    ['11,5', 11.5],
    ['1,2345', 1.2345],
    ['1,250', 1.25],
  ])('%j reads as %s', (text, value) => {
    expect(parseRomanianNumber(text)).toEqual({ ok: true, value });
  });

  it.each([
    ['', 'empty'],
    ['   ', 'empty'],
    ['abc', 'invalid'],
    ['12a', 'invalid'],
    ['1e3', 'invalid'],
    ['Infinity', 'invalid'],
    ['NaN', 'invalid'],
    ['1,2,3', 'invalid'],
    ['1.2.3', 'invalid'],
    ['1.250,50,1', 'invalid'],
    ['12.50,5', 'invalid'],
    ['1,250.500.1', 'invalid'],
    ['1.', 'invalid'],
    ['1,', 'invalid'],
    ['-', 'invalid'],
    ['--5', 'invalid'],
    ['12 50', 'invalid'],
    ['0x10', 'invalid'],
    ['1.250', 'ambiguous'],
    ['250.000', 'ambiguous'],
  ])('%j is refused as %s', (text, reason) => {
    expect(parseRomanianNumber(text)).toEqual({ ok: false, reason });
  });

  it('keeps to the decimals and the sign a field allows', () => {
    expect(parseRomanianNumber('2,5', { maxDecimals: 3 })).toEqual({ ok: true, value: 2.5 });
    expect(parseRomanianNumber('2,5555', { maxDecimals: 3 })).toEqual({ ok: false, reason: 'decimals' });
    expect(parseRomanianNumber('-1', { allowNegative: false })).toEqual({ ok: false, reason: 'negative' });
    expect(parseRomanianNumber('-0', { allowNegative: false })).toEqual({ ok: true, value: 0 });
  });
});

describe('a field read before saving', () => {
  it.each([
    ['', { label: 'Preț' }, 'Completați câmpul „Preț”.'],
    ['12a', { label: 'Preț' }, '„Preț”: „12a” nu este un număr. Scrieți de exemplu 1.250,50.'],
    ['1.250', { label: 'Suma' }, expect.stringContaining('„Suma”: „1.250” se poate citi în două feluri')],
    ['1,2345', { label: 'Cantitate', maxDecimals: 3 }, '„Cantitate” acceptă cel mult 3 zecimale.'],
    ['-5', { label: 'Suma', allowNegative: false }, '„Suma” nu poate fi negativ.'],
  ])('%j in %j is refused with %j', (text, rules, message) => {
    expect(readNumberField(text, rules)).toEqual({ ok: false, message });
  });

  it('lets an optional field stay empty', () => {
    expect(readNumberField(' ', { label: 'Suma', optional: true })).toEqual({ ok: true, value: null });
  });
});

describe('numbers written for the user', () => {
  it.each([
    [1250.5, 2, 6, '1250,50', '1.250,50'],
    [2.675, 2, 6, '2,675', '2,675'],
    [3, 0, 3, '3', '3'],
    [2.5, 0, 3, '2,5', '2,5'],
    [-3.5, 2, 2, '-3,50', '-3,50'],
    [-0.0000001, 2, 2, '0,00', '0,00'],
    [1234567.891, 2, 2, '1234567,89', '1.234.567,89'],
    [1.005, 2, 2, '1,01', '1,01'],
    [-2.675, 2, 2, '-2,68', '-2,68'],
  ])('%s with %s to %s decimals: field %j, list %j', (value, min, max, field, list) => {
    expect(formatNumberInput(value, min, max)).toBe(field);
    expect(formatNumberRo(value, min, max)).toBe(list);
  });

  it('reads back what it writes', () => {
    for (const value of [0.01, 99.99, 1250.5, 2.675, 123456.789, -42.1]) {
      expect(parseRomanianNumber(formatNumberInput(value, 2))).toEqual({ ok: true, value });
    }
  });
});
