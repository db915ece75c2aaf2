// Counts agree with their noun the Romanian way: one takes the singular, 2 to 19 the plural, and a number whose
// last two digits are 00 or 20 to 99 puts "de" before the plural ("20 de facturi", "101 facturi", "120 de facturi").

export interface NounForms {
  one: string;
  many: string;
}

/** Whether "de" goes between the count and its plural noun. */
export function countTakesDe(count: number): boolean {
  const n = Math.abs(Math.trunc(count));
  const lastTwo = n % 100;
  return n >= 20 && (lastTwo === 0 || lastTwo >= 20);
}

/** The words after the count: "factură", "facturi" or "de facturi". */
export function nounFor(count: number, forms: NounForms): string {
  if (Math.abs(count) === 1) return forms.one;
  return countTakesDe(count) ? `de ${forms.many}` : forms.many;
}

/** A count with a point between its thousands: "100.001". */
export function formatCount(count: number): string {
  const sign = count < 0 ? '-' : '';
  return sign + String(Math.abs(Math.trunc(count))).replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

/** "1 factură", "2 facturi", "20 de facturi", "1.000 de facturi". */
export function plural(count: number, one: string, many: string): string {
  return `${formatCount(count)} ${nounFor(count, { one, many })}`;
}

/**
 * A list's count under its heading: all its records, or, while a search or filter narrows it, those found among all
 * ("12 din 100.001 facturi").
 */
export function listCount(all: number, matching: number, narrowed: boolean, one: string, many: string): string {
  return narrowed ? `${formatCount(matching)} din ${plural(all, one, many)}` : plural(all, one, many);
}
