// Numbers as a Romanian user types them. "1250,50", "1.250,50", "1 250,50" and "1250.50" all mean one thousand two
// hundred fifty and a half; a single comma is always the decimal comma ("2,675"); a text that could mean two different
// numbers ("1.250": a thousand, or one and a quarter?) is refused rather than guessed, so that no amount is stored that the user did not mean.

export type NumberRefusal = 'empty' | 'invalid' | 'ambiguous' | 'decimals' | 'negative';

export type NumberReading = { ok: true; value: number } | { ok: false; reason: NumberRefusal };

// Blanks a spreadsheet or a copied amount may carry between thousands: space, no-break space, narrow no-break space.
const GROUP_BLANKS = /[\u0020\u00a0\u202f]/g;
const DIGITS = /^[0-9]+$/;

/** A whole part written with a separator between thousands: 1 to 3 digits, then groups of exactly 3. */
function groupedWhole(text: string, separator: string): string | null {
  const groups = text.split(separator);
  const [first, ...rest] = groups;
  if (first === undefined || !/^[0-9]{1,3}$/.test(first)) return null;
  if (!rest.every((g) => /^[0-9]{3}$/.test(g))) return null;
  return groups.join('');
}

function decimalsOf(fraction: string): number {
  return fraction.length;
}

/**
 * Reads a typed number: a decimal comma or point, thousands grouped by points, commas or blanks, and a leading minus.
 * Refuses an empty text, anything else that is not a plain number (letters, exponents, two decimal separators), and a
 * single point or comma followed by exactly three digits with no other separator ("1.250"), which reads both ways.
 * With `maxDecimals`, more decimals than that are refused too; with `allowNegative` false, a negative number is.
 */
export function parseRomanianNumber(
  raw: string,
  options: { maxDecimals?: number; allowNegative?: boolean } = {},
): NumberReading {
  let text = raw.trim();
  if (text === '') return { ok: false, reason: 'empty' };
  let negative = false;
  if (text.startsWith('-') || text.startsWith('\u2212')) {
    negative = true;
    text = text.slice(1).trimStart();
  } else if (text.startsWith('+')) {
    text = text.slice(1).trimStart();
  }
  const hadBlanks = GROUP_BLANKS.test(text);
  GROUP_BLANKS.lastIndex = 0;
  if (hadBlanks) {
    const whole = text.split(/[.,]/)[0] as string;
    if (groupedWhole(whole.replace(GROUP_BLANKS, ' '), ' ') === null) return { ok: false, reason: 'invalid' };
    text = text.replace(GROUP_BLANKS, '');
  }
  if (!/^[0-9.,]+$/.test(text) || !/[0-9]/.test(text)) return { ok: false, reason: 'invalid' };

  const points = text.split('.').length - 1;
  const commas = text.split(',').length - 1;
  let whole: string | null;
  let fraction = '';
  if (points > 0 && commas > 0) {
    // Both: the last one is the decimal separator, the other groups thousands.
    const decimal = text.lastIndexOf(',') > text.lastIndexOf('.') ? ',' : '.';
    const group = decimal === ',' ? '.' : ',';
    if (text.split(decimal).length - 1 !== 1) return { ok: false, reason: 'invalid' };
    const [left, right] = text.split(decimal) as [string, string];
    whole = groupedWhole(left, group);
    fraction = right;
  } else if (points + commas === 0) {
    whole = text;
  } else {
    const separator = points > 0 ? '.' : ',';
    const count = points + commas;
    const parts = text.split(separator);
    if (count > 1) {
      // Several of one sign can only group thousands: "1.250.000".
      whole = groupedWhole(text, separator);
    } else {
      const [left, right] = parts as [string, string];
      // A single comma is the decimal comma ("2,675"). A single point before exactly three digits ("1.250") is a
      // Romanian thousands group or an English decimal point; blanks already grouped the whole part, so
      // "1 250.500" is not in doubt.
      if (separator === '.' && !hadBlanks && /^[0-9]{1,3}$/.test(left) && left !== '0' && /^[0-9]{3}$/.test(right)) {
        return { ok: false, reason: 'ambiguous' };
      }
      whole = left === '' ? '0' : left;
      fraction = right;
    }
  }
  if (whole === null || !DIGITS.test(whole)) return { ok: false, reason: 'invalid' };
  if (fraction !== '' && !DIGITS.test(fraction)) return { ok: false, reason: 'invalid' };
  if (fraction === '' && /[.,]$/.test(text)) return { ok: false, reason: 'invalid' };
  if (options.maxDecimals !== undefined && decimalsOf(fraction) > options.maxDecimals) {
    return { ok: false, reason: 'decimals' };
  }
  const value = Number(`${whole}${fraction === '' ? '' : `.${fraction}`}`);
  if (!Number.isFinite(value)) return { ok: false, reason: 'invalid' };
  if (negative && value !== 0 && options.allowNegative === false) return { ok: false, reason: 'negative' };
  return { ok: true, value: negative && value !== 0 ? -value : value };
}

/** The Romanian sentence for a refused field, naming it by its label. */
export function numberRefusalMessage(label: string, text: string, reason: NumberRefusal, maxDecimals?: number): string {
  switch (reason) {
    case 'empty':
      return `Completați câmpul „${label}”.`;
    case 'ambiguous':
      return `„${label}”: „${text.trim()}” se poate citi în două feluri. Scrieți zecimalele după virgulă (de exemplu 1.250,50 sau 1,25).`;
    case 'decimals':
      return maxDecimals === undefined || maxDecimals === 0
        ? `„${label}” trebuie să fie un număr întreg.`
        : `„${label}” acceptă cel mult ${maxDecimals} zecimale.`;
    case 'negative':
      return `„${label}” nu poate fi negativ.`;
    default:
      return `„${label}”: „${text.trim()}” nu este un număr. Scrieți de exemplu 1.250,50.`;
  }
}

export interface NumberFieldRules {
  /** The field's name as the screen shows it, for the messages. */
  label: string;
  maxDecimals?: number;
  allowNegative?: boolean;
  /** An optional field may stay empty: it then reads as null. */
  optional?: boolean;
}

export type FieldReading = { ok: true; value: number | null } | { ok: false; message: string };

/** What a screen does before saving: the field's number, or the message that stops the save. */
export function readNumberField(text: string, rules: NumberFieldRules): FieldReading {
  const reading = parseRomanianNumber(text, rules);
  if (reading.ok) return reading;
  if (reading.reason === 'empty' && rules.optional) return { ok: true, value: null };
  return { ok: false, message: numberRefusalMessage(rules.label, text, reading.reason, rules.maxDecimals) };
}

/** The number a field shows while it is typed (live totals); a text that does not read counts as 0. */
export function typedNumber(text: string): number {
  const reading = parseRomanianNumber(text);
  return reading.ok ? reading.value : 0;
}

/**
 * A number written back into a field: decimal comma, no thousands separator (so it edits as typed), at least
 * `minDecimals` and at most `maxDecimals` decimals, trailing zeros beyond the minimum dropped.
 */
export function formatNumberInput(value: number, minDecimals = 0, maxDecimals = 6): string {
  if (!Number.isFinite(value)) return '';
  // Rounded on the decimal the value stands for (1.005 to two decimals is 1,01), as amounts are everywhere.
  const units = Math.round(Number((Math.abs(value) * 10 ** maxDecimals).toPrecision(15)));
  const digits = String(units).padStart(maxDecimals + 1, '0');
  const whole = digits.slice(0, digits.length - maxDecimals);
  let fraction = digits.slice(digits.length - maxDecimals);
  while (fraction.length > minDecimals && fraction.endsWith('0')) fraction = fraction.slice(0, -1);
  const sign = value < 0 && units > 0 ? '-' : '';
  return fraction === '' ? `${sign}${whole}` : `${sign}${whole},${fraction}`;
}

/** A number shown in a list: thousands grouped by points, a decimal comma, the decimals as `formatNumberInput`. */
export function formatNumberRo(value: number, minDecimals = 2, maxDecimals = 6): string {
  const plain = formatNumberInput(value, minDecimals, maxDecimals);
  const [whole, fraction] = plain.split(',') as [string, string?];
  const sign = whole.startsWith('-') ? '-' : '';
  const digits = sign ? whole.slice(1) : whole;
  const grouped = digits.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  return fraction === undefined ? `${sign}${grouped}` : `${sign}${grouped},${fraction}`;
}
