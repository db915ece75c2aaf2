import { describe, expect, it } from 'vitest';
import { foldForSearch, numberForms, SEARCH_NUL_REFUSAL, searchFor } from './coreSearch';

// The fakes of the core find rows by this rule; a screen test that searched otherwise than the core would pass on rows
// the program never shows, or miss the rows it does.

describe('the search as the core answers it', () => {
  const breve = '\u0306';
  const circumflex = '\u0302';
  const commaBelow = '\u0326';
  const cedilla = '\u0327';
  it.each<[string, string, string, boolean]>([
    ['a plain search finds every Romanian letter', 'stefan tarau', 'Ștefan Țărău', true],
    ['cedilla forms typed', 'ŞTEFAN ŢARĂU', 'Ștefan Țărău', true],
    ['â and î', 'branceni intre', 'Brânceni Între', true],
    ['a stored decomposed name', 'stefan', `S${commaBelow}tefan`, true],
    ['a decomposed cedilla, breve and circumflex', 'tarai', `T${cedilla}a${breve}ra${circumflex}i`, true],
    ['a search typed decomposed', `s${commaBelow}tefan`, 'ȘTEFAN', true],
    ['one letter, folded', 'ț', 'Tara', true],
    ['é finds É', 'é', 'École', true],
    ['é is not e', 'é', 'Ecole', false],
    ['a decomposed é reads as e', `e\u0301`, 'Ecole', true],
    ['a NUL in a stored name is dropped', 'popazavoi', 'Popa\0Zăvoi', true],
    ['the number with a dash', 'fct-12', numberForms('FCT', 12), true],
    ['the number with a space', 'FCT 12', numberForms('FCT', 12), true],
    ['the number bare', 'fct12', numberForms('FCT', 12), true],
    ['another number', 'fct-13', numberForms('FCT', 12), false],
    ['a series with a Romanian letter', 'st 7', numberForms('ȘT', 7), true],
  ])('%s', (_case, typed, stored, expected) => {
    expect(searchFor(typed)(stored)).toBe(expected);
  });

  it('finds any of the texts given, skipping absent ones; nothing typed finds every row', () => {
    expect(searchFor('ro12')(null, undefined, 'RO123')).toBe(true);
    expect(searchFor('ro12')(null, 'Alfa')).toBe(false);
    expect(searchFor('')(null)).toBe(true);
  });

  it('refuses a NUL as the core does', () => {
    expect(() => searchFor('ste\0fan')).toThrow(SEARCH_NUL_REFUSAL);
  });

  it('folds a text as the stored copies hold it', () => {
    expect(foldForSearch(`ĂÂÎȘŞȚŢ ăâîșşțţ A${breve}S${commaBelow}T${cedilla}\0É`)).toBe('aaisstt aaisstt ast\u00e9');
  });
});
