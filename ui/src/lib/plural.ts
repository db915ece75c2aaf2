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

/** "1 factură", "2 facturi", "20 de facturi". */
export function plural(count: number, one: string, many: string): string {
  return `${count} ${nounFor(count, { one, many })}`;
}
