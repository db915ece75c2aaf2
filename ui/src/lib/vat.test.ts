import { describe, expect, it } from 'vitest';
import {
  articleVatRateOptions,
  companyShowsVat,
  computeVatBreakdown,
  lineValue,
  lineVat,
  lineVatCodeFor,
  round2,
  vatCodeOptions,
  vatLabel,
  vatRateOf,
} from './vat';

describe('VAT codes', () => {
  it.each([
    ['21', 0.21, 'TVA 21%'],
    ['11', 0.11, 'TVA 11%'],
    ['19', 0.19, 'TVA 19%'],
    ['9', 0.09, 'TVA 9%'],
    ['5', 0.05, 'TVA 5%'],
    ['0', 0, 'TVA 0%'],
    ['E', 0, 'Scutit TVA'],
    ['AE', 0, 'Taxare inversă'],
    ['24', 0.21, 'TVA 24%'],
    ['toString', 0.21, 'TVA toString%'],
    ['011', 0.21, 'TVA 011%'],
    [' 11', 0.21, 'TVA  11%'],
  ])('%s has the rate %s and the label %s', (code, rate, label) => {
    expect(vatRateOf(code)).toBe(rate);
    expect(vatLabel(code)).toBe(label);
  });

  it('offers the line choices in order, the reduced 11% after 21%, with the same rates', () => {
    expect(vatCodeOptions.map((o) => [o.value, o.label])).toEqual([
      ['21', '21%'],
      ['11', '11%'],
      ['19', '19%'],
      ['9', '9%'],
      ['5', '5%'],
      ['0', '0%'],
      ['E', 'Scutit (E)'],
      ['AE', 'Taxare inversă (AE)'],
    ]);
    for (const option of vatCodeOptions) expect(vatRateOf(option.value)).toBe(option.rate);
    expect(articleVatRateOptions.map((o) => o.label)).toEqual(['21%', '11%', '19%', '9%', '5%', '0%']);
  });

  it.each([
    ['normal', '9', true, '9'],
    ['la_incasare', 'E', true, 'E'],
    ['taxare_inversa', 'AE', true, 'AE'],
    [null, '11', true, '11'],
    ['fara_tva', '21', false, '0'],
    ['fara_tva', 'E', false, '0'],
  ])('company kind %j, a line coded %j: VAT shown %s, sent as %j', (tipTva, code, shows, sent) => {
    expect(companyShowsVat(tipTva)).toBe(shows);
    expect(lineVatCodeFor(tipTva, code)).toBe(sent);
  });
});

describe('line amounts', () => {
  it.each([
    [1, 2.675, 2.68, 'the product is exactly a half: away from zero'],
    [1, 1.005, 1.01, 'a decimal half whose binary product lies just below it'],
    [1, 1.015, 1.02, 'a decimal half whose binary product lies just above it'],
    [2, 0.0125, 0.03, 'a half of a hundredth'],
    [1, 0.125, 0.13, 'a half'],
    [2, 0.615, 1.23, 'no half at all'],
    [-1, 0.125, -0.13, 'a negative half goes away from zero, as in the core'],
    [-1, 2.675, -2.68, 'a storno line equals the stored one'],
    [-2, 0.0125, -0.03, 'a negative half of a hundredth'],
    [-1, 1.005, -1.01, 'a negative decimal half goes away from zero too'],
    [2.5, 99.99, 249.98, 'a decimal quantity'],
    [-1, 0.004, 0, 'a negative amount that rounds to nothing is +0'],
    [3, 33.333, 100, 'rounded down'],
    [0, 99.99, 0, 'nothing'],
  ])('%s x %s gives %s (%s)', (quantity, price, value) => {
    expect(lineValue(quantity, price)).toBe(value);
  });

  it.each([
    [100, 'E', 0],
    [100, '24', 21],
    [100, '9', 9],
    [10.05, '19', 1.91],
    [0.5, '9', 0.05],
    [100, '11', 11],
    [10.05, '11', 1.11],
    [-0.5, '9', -0.05],
    [-10.05, '19', -1.91],
    [-12.5, '11', -1.38],
  ])('the VAT of %s at %s is %s', (value, code, vat) => {
    expect(lineVat(value, code)).toBe(vat);
  });
});

describe('VAT breakdown', () => {
  const line = (cantitate: number, pret_unitar: number, cota_tva: string) => ({ cantitate, pret_unitar, cota_tva });

  it('is empty for no lines', () => {
    expect(computeVatBreakdown([])).toEqual([]);
  });

  it.each([
    [
      ['21', 'E', '9'],
      ['9', '21', 'E'],
    ],
    [
      ['21', '9', 'E', '21', '0'],
      ['0', '9', '21', 'E'],
    ],
    [
      ['AE', '5', 'E', '19'],
      ['5', '19', 'AE', 'E'],
    ],
    [
      ['E', 'AE', '24', '021'],
      ['24', 'E', 'AE', '021'],
    ],
    [
      ['21', '11', 'E', '9', '11'],
      ['9', '11', '21', 'E'],
    ],
  ])('orders the groups of %j as %j', (codes, order) => {
    const groups = computeVatBreakdown(codes.map((c) => line(1, 10, c)));
    expect(groups.map((g) => g.cota)).toEqual(order);
  });

  it('sums the rounded line amounts of each code', () => {
    const groups = computeVatBreakdown([
      line(2, 10.005, '21'),
      line(1, 100, 'E'),
      line(3, 1.5, '21'),
      line(1, 50, '24'),
    ]);
    expect(groups).toEqual([
      { cota: '21', label: 'TVA 21%', bazaImpozabila: 20.01 + 4.5, valoareTva: 4.2 + 0.95 },
      { cota: '24', label: 'TVA 24%', bazaImpozabila: 50, valoareTva: 10.5 },
      { cota: 'E', label: 'Scutit TVA', bazaImpozabila: 100, valoareTva: 0 },
    ]);
  });

  it('gives the negated groups of a storno invoice, as stored', () => {
    const groups = computeVatBreakdown([line(-1, 2.675, '21'), line(-2, 6.25, '11'), line(-1, 0.125, '19')]);
    expect(groups).toEqual([
      { cota: '11', label: 'TVA 11%', bazaImpozabila: -12.5, valoareTva: -1.38 },
      { cota: '19', label: 'TVA 19%', bazaImpozabila: -0.13, valoareTva: -0.02 },
      { cota: '21', label: 'TVA 21%', bazaImpozabila: -2.68, valoareTva: -0.56 },
    ]);
  });
});

describe('rounding to hundredths', () => {
  it.each([
    [0.125, 0.13],
    [-0.125, -0.13],
    [2.5e-3, 0],
    [-0.005, -0.01],
    [1.005, 1.01],
    [-1.005, -1.01],
    [1.015, 1.02],
    [2.675, 2.68],
    [-2.675, -2.68],
    [1.00499999, 1],
    [0.30000000000000004, 0.3],
    [-0, 0],
  ])('%s gives %s', (amount, rounded) => {
    expect(round2(amount)).toBe(rounded);
  });
});
