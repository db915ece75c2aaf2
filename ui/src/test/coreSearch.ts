// The lists' search as the core answers it, for every fake of the core: what is typed and what is stored are folded
// alike (a NUL dropped, ă â î ș ş ț ţ as a i s t, the combining marks of a decomposed letter dropped, every letter
// in lower case, so "é" stays apart from "e" but not from "É"), and a document's number is found as documents
// write it ("FCT-12", "FCT 12", "FCT12").

/** The core's refusal of a search holding a NUL. */
export const SEARCH_NUL_REFUSAL = 'Textul căutat conține un caracter nepermis (NUL).';

const ROMANIAN: Record<string, string> = {
  ă: 'a',
  â: 'a',
  î: 'i',
  ș: 's',
  ş: 's',
  ț: 't',
  ţ: 't',
  Ă: 'a',
  Â: 'a',
  Î: 'i',
  Ș: 's',
  Ş: 's',
  Ț: 't',
  Ţ: 't',
};

/** A text as the core compares it. */
export function foldForSearch(text: string): string {
  return text
    .replace(/\0/g, '')
    .replace(/[ăâîșşțţĂÂÎȘŞȚŢ]/g, (letter) => ROMANIAN[letter] ?? letter)
    .replace(/[\u0300-\u030C\u0323\u0326-\u0328]/g, '')
    .toLowerCase();
}

/** A document's number written the three ways the core finds it. */
export function numberForms(series: string | null | undefined, number: number): string {
  const s = series ?? '';
  return `${s} ${number} | ${s}-${number} | ${s}${number}`;
}

/**
 * The test a row passes for `typed`: found in one of its texts, or any row when nothing is typed. Throws the core's
 * refusal for a NUL.
 */
export function searchFor(typed: string): (...texts: (string | null | undefined)[]) => boolean {
  if (typed.includes('\0')) throw new Error(SEARCH_NUL_REFUSAL);
  const needle = foldForSearch(typed);
  if (needle === '') return () => true;
  return (...texts) => texts.some((t) => t !== null && t !== undefined && foldForSearch(t).includes(needle));
}
