// The amount in Romanian words printed on receipts and proformas: the words of the whole lei, " lei" (or " de lei",
// or "un leu"), then, when there are bani, " și " + the bani in digits + " bani". The bani are rounded before the
// amount is split, so 2.999 reads "trei lei", never "doi lei și 100 bani". One ban is "1 ban".

// Counting a feminine noun (mii) says "una" and "două"; a neuter plural (milioane, miliarde) says "unu" and "două".
type Gender = 'm' | 'f' | 'n';

const UNITS_M = ['', 'unu', 'doi', 'trei', 'patru', 'cinci', 'șase', 'șapte', 'opt', 'nouă'];
const TEENS_M = [
  'zece',
  'unsprezece',
  'doisprezece',
  'treisprezece',
  'paisprezece',
  'cincisprezece',
  'șaisprezece',
  'șaptesprezece',
  'optsprezece',
  'nouăsprezece',
];
const TENS = ['', '', 'douăzeci', 'treizeci', 'patruzeci', 'cincizeci', 'șaizeci', 'șaptezeci', 'optzeci', 'nouăzeci'];

function unitWord(digit: number, gender: Gender): string {
  if (digit === 2 && gender !== 'm') return 'două';
  if (digit === 1 && gender === 'f') return 'una';
  return UNITS_M[digit] as string;
}

function teenWord(n: number, gender: Gender): string {
  return n === 12 && gender !== 'm' ? 'douăsprezece' : (TEENS_M[n - 10] as string);
}

/** 1 to 999. */
function belowThousand(n: number, gender: Gender): string {
  const parts: string[] = [];
  const hundreds = Math.floor(n / 100);
  const rest = n % 100;
  if (hundreds === 1) parts.push('o sută');
  else if (hundreds > 1) parts.push(`${unitWord(hundreds, 'f')} sute`);
  if (rest >= 20) {
    const unit = rest % 10;
    parts.push(
      unit === 0 ? (TENS[rest / 10] as string) : `${TENS[Math.floor(rest / 10)]} și ${unitWord(unit, gender)}`,
    );
  } else if (rest >= 10) {
    parts.push(teenWord(rest, gender));
  } else if (rest > 0) {
    parts.push(unitWord(rest, gender));
  }
  return parts.join(' ');
}

/** Romanian puts "de" between a count and its noun when the count's last two digits are 00 or 20 to 99. */
function needsDe(count: number): boolean {
  const lastTwo = count % 100;
  return count >= 20 && (lastTwo === 0 || lastTwo >= 20);
}

const SCALES: readonly { size: number; one: string; many: string; gender: Gender }[] = [
  { size: 1e9, one: 'un miliard', many: 'miliarde', gender: 'n' },
  { size: 1e6, one: 'un milion', many: 'milioane', gender: 'n' },
  { size: 1e3, one: 'o mie', many: 'mii', gender: 'f' },
];

/** A whole number above 0, counted for a noun of the given gender. */
function wholeWords(n: number, gender: Gender): string {
  const parts: string[] = [];
  let rest = n;
  for (const scale of SCALES) {
    const count = Math.floor(rest / scale.size);
    rest -= count * scale.size;
    if (count === 0) continue;
    if (count === 1) parts.push(scale.one);
    else parts.push(`${wholeWords(count, scale.gender)}${needsDe(count) ? ' de ' : ' '}${scale.many}`);
  }
  if (rest > 0) parts.push(belowThousand(rest, gender));
  return parts.join(' ');
}

/** Whole cents of the amount's absolute value; the product's binary error is cut off before rounding. */
function centsOf(amount: number): number {
  return Math.round(Number((Math.abs(amount) * 100).toPrecision(15)));
}

export function numberToWordsRo(amount: number): string {
  if (!Number.isFinite(amount)) amount = 0;
  const cents = centsOf(amount);
  const lei = Math.floor(cents / 100);
  const bani = cents % 100;
  let words: string;
  if (lei === 0) words = 'zero lei';
  else if (lei === 1) words = 'un leu';
  else words = `${wholeWords(lei, 'm')}${needsDe(lei) ? ' de lei' : ' lei'}`;
  if (bani > 0) words += ` și ${bani} ${bani === 1 ? 'ban' : 'bani'}`;
  return cents > 0 && amount < 0 ? `minus ${words}` : words;
}
