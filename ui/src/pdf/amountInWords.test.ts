import { describe, expect, it } from 'vitest';
import { numberToWordsRo } from './amountInWords';

describe('numberToWordsRo', () => {
  it.each([
    [0, 'zero lei'],
    [0.05, 'zero lei și 5 bani'],
    [1, 'un leu'],
    [2, 'doi lei'],
    [9, 'nouă lei'],
    [12, 'doisprezece lei'],
    [19, 'nouăsprezece lei'],
    [20, 'douăzeci de lei'],
    [21, 'douăzeci și unu de lei'],
    [22, 'douăzeci și doi de lei'],
    [100, 'o sută de lei'],
    [101, 'o sută unu lei'],
    [119.99, 'o sută nouăsprezece lei și 99 bani'],
    [200, 'două sute de lei'],
    [1000, 'o mie de lei'],
    [1001, 'o mie unu lei'],
    [1234.56, 'o mie două sute treizeci și patru de lei și 56 bani'],
    [2000, 'două mii de lei'],
    [12000, 'douăsprezece mii de lei'],
    [21000, 'douăzeci și una de mii de lei'],
    [31000, 'treizeci și una de mii de lei'],
    [21000000, 'douăzeci și unu de milioane de lei'],
    [22000000, 'douăzeci și două de milioane de lei'],
    [0.01, 'zero lei și 1 ban'],
    [5.01, 'cinci lei și 1 ban'],
    [22000, 'douăzeci și două de mii de lei'],
    [100000, 'o sută de mii de lei'],
    [112000, 'o sută douăsprezece mii de lei'],
    [999999, 'nouă sute nouăzeci și nouă de mii nouă sute nouăzeci și nouă de lei'],
    [1000000, 'un milion de lei'],
    [2500000, 'două milioane cinci sute de mii de lei'],
    [
      999999999999.99,
      'nouă sute nouăzeci și nouă de miliarde nouă sute nouăzeci și nouă de milioane ' +
        'nouă sute nouăzeci și nouă de mii nouă sute nouăzeci și nouă de lei și 99 bani',
    ],
    [2.999, 'trei lei'],
    [1.005, 'un leu și 1 ban'],
    [0.1 + 0.2, 'zero lei și 30 bani'],
    [-15.5, 'minus cincisprezece lei și 50 bani'],
    [-0.001, 'zero lei'],
  ])('%s → %s', (amount, words) => {
    expect(numberToWordsRo(amount)).toBe(words);
  });
});
