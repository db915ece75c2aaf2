// The control-digit rule of Romanian fiscal codes (CUI / CIF). It only decides whether a lookup in the tax
// authority's registry is worth asking for; saving a partner never requires a tax id that passes.

const WEIGHTS = [7, 5, 3, 2, 1, 7, 5, 3, 2] as const;

/** The digits the rule works on: upper-cased, the first "RO" removed, then everything but 0-9 dropped. */
export function cuiDigits(typed: string): string {
  return typed
    .toUpperCase()
    .replace('RO', '')
    .replace(/[^0-9]/g, '');
}

/** True when the typed tax id has 2 to 10 digits and its last digit is the control digit of the others. */
export function isValidCui(typed: string): boolean {
  const digits = cuiDigits(typed);
  if (digits.length < 2 || digits.length > 10) return false;
  const control = Number(digits[digits.length - 1]);
  const body = digits.slice(0, -1).padStart(9, '0');
  const sum = WEIGHTS.reduce((acc, weight, i) => acc + Number(body[i]) * weight, 0);
  const rest = (sum * 10) % 11;
  return (rest === 10 ? 0 : rest) === control;
}
