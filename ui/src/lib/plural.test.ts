import { describe, expect, it } from 'vitest';
import { plural } from './plural';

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
    [1000, '1000 de facturi'],
    [1001, '1001 facturi'],
  ])('%s reads %j', (count, text) => {
    expect(plural(count, 'factură', 'facturi')).toBe(text);
  });
});
