import { describe, expect, it } from 'vitest';
import { listCount, plural } from './plural';

describe('counts with their noun', () => {
  it.each([
    [0, '0 facturi'],
    [1, '1 factură'],
    [2, '2 facturi'],
    [19, '19 facturi'],
    [20, '20 de facturi'],
    [21, '21 de facturi'],
    [100, '100 de facturi'],
    [101, '101 facturi'],
    [119, '119 facturi'],
    [120, '120 de facturi'],
    [999, '999 de facturi'],
    [1000, '1.000 de facturi'],
    [1001, '1.001 facturi'],
    [20000, '20.000 de facturi'],
    [100001, '100.001 facturi'],
    [1234567, '1.234.567 de facturi'],
  ])('%s reads %j', (count, text) => {
    expect(plural(count, 'factură', 'facturi')).toBe(text);
  });

  it('reads the matches among all while a search narrows the list, the noun agreeing with all', () => {
    expect(listCount(100001, 12, true, 'factură', 'facturi')).toBe('12 din 100.001 facturi');
    expect(listCount(20000, 1500, true, 'client', 'clienți')).toBe('1.500 din 20.000 de clienți');
    expect(listCount(1, 0, true, 'client', 'clienți')).toBe('0 din 1 client');
    expect(listCount(20000, 20000, false, 'client', 'clienți')).toBe('20.000 de clienți');
  });
});
