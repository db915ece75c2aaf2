import { describe, expect, it } from 'vitest';
import { formatMoney } from './money';

const NBSP = '\u00a0';

describe('formatMoney', () => {
  it.each([
    [1234.5, undefined, `1.234,50${NBSP}RON`],
    [0, undefined, `0,00${NBSP}RON`],
    [-1234.5, 'RON', `-1.234,50${NBSP}RON`],
    [1234567.891, 'RON', `1.234.567,89${NBSP}RON`],
    [999.995, 'RON', `1.000,00${NBSP}RON`],
    [2.675, 'RON', `2,68${NBSP}RON`],
    [-2.675, 'RON', `-2,68${NBSP}RON`],
    [-0.001, 'RON', `0,00${NBSP}RON`],
    [12.3, 'EUR', `12,30${NBSP}EUR`],
    [5, 'USD', `5,00${NBSP}USD`],
    [1500, 'LEI1', `1.500,00${NBSP}LEI1`],
  ])('%s %s reads %s', (amount, currency, shown) => {
    expect(formatMoney(amount, currency)).toBe(shown);
  });
});
