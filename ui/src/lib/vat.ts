// The interface's own amounts: line values and VAT as the editors, the detail screens and the documents show them.
// They follow the core's money rules to the cent (same rates, same order of operations, an exact half rounded away
// from zero), so that a storno line on screen or on paper equals the stored one.

export interface VatCodeOption {
  value: string;
  label: string;
  rate: number;
}

/** The VAT choices of a document line, in the order the drop-downs offer them. */
export const vatCodeOptions: readonly VatCodeOption[] = [
  { value: '21', label: '21%', rate: 0.21 },
  { value: '11', label: '11%', rate: 0.11 },
  { value: '19', label: '19%', rate: 0.19 },
  { value: '9', label: '9%', rate: 0.09 },
  { value: '5', label: '5%', rate: 0.05 },
  { value: '0', label: '0%', rate: 0 },
  { value: 'E', label: 'Scutit (E)', rate: 0 },
  { value: 'AE', label: 'Taxare inversă (AE)', rate: 0 },
];

/** The rates an article can carry (a plain percentage): the numeric line codes, in the same order. */
export const articleVatRateOptions: readonly { value: string; label: string }[] = vatCodeOptions
  .filter((o) => /^[0-9]+$/.test(o.value))
  .map((o) => ({ value: o.value, label: o.label }));

const RATES: Readonly<Record<string, number>> = Object.fromEntries(vatCodeOptions.map((o) => [o.value, o.rate]));
const STANDARD_RATE = 0.21;

/** A code outside the known ones is taxed at the standard rate, as the core does. */
export function vatRateOf(code: string): number {
  return Object.prototype.hasOwnProperty.call(RATES, code) ? (RATES[code] as number) : STANDARD_RATE;
}

/** A line's VAT category as a Romanian reader names it ("21%", "Scutit (E)", "Taxare inversă (AE)"). */
export function vatCategoryLabel(code: string): string {
  return vatCodeOptions.find((o) => o.value === code)?.label ?? `${code}%`;
}

export function vatLabel(code: string): string {
  if (code === 'E') return 'Scutit TVA';
  if (code === 'AE') return 'Taxare inversă';
  return `TVA ${code}%`;
}

/**
 * Rounds to hundredths with an exact half going away from zero, as the core does, on the decimal value the amount
 * stands for: the product's binary error (1.005 × 100 = 100.49999999999999) is cut at 15 significant digits first,
 * so 1.005 gives 1.01, 2.675 gives 2.68 and -2.675 gives -2.68. A zero result is always +0.
 */
export function round2(amount: number): number {
  if (!Number.isFinite(amount)) return 0;
  const whole = Math.round(Number((Math.abs(amount) * 100).toPrecision(15)));
  if (whole === 0) return 0;
  return (amount < 0 ? -whole : whole) / 100;
}

export function lineValue(quantity: number, price: number): number {
  return round2(quantity * price);
}

/** Applied to the already rounded line value, as the core does. */
export function lineVat(value: number, code: string): number {
  return round2(value * vatRateOf(code));
}

export interface VatLine {
  cantitate: number;
  pret_unitar: number;
  cota_tva: string;
}

export interface VatGroup {
  cota: string;
  label: string;
  bazaImpozabila: number;
  valoareTva: number;
}

const WHOLE_NUMBER_CODE = /^(0|[1-9][0-9]*)$/;

/**
 * One group per VAT code: the numeric codes first, ascending by value, then the others ("E", "AE", ...) in the
 * order of their first line. The sums are not rounded again.
 */
export function computeVatBreakdown(lines: readonly VatLine[]): VatGroup[] {
  const groups = new Map<string, VatGroup>();
  for (const line of lines) {
    const value = lineValue(line.cantitate, line.pret_unitar);
    const vat = lineVat(value, line.cota_tva);
    let group = groups.get(line.cota_tva);
    if (!group) {
      group = { cota: line.cota_tva, label: vatLabel(line.cota_tva), bazaImpozabila: 0, valoareTva: 0 };
      groups.set(line.cota_tva, group);
    }
    group.bazaImpozabila += value;
    group.valoareTva += vat;
  }
  const all = [...groups.values()];
  const numeric = all.filter((g) => WHOLE_NUMBER_CODE.test(g.cota)).sort((a, b) => Number(a.cota) - Number(b.cota));
  const others = all.filter((g) => !WHOLE_NUMBER_CODE.test(g.cota));
  return [...numeric, ...others];
}

/** A company that is not a VAT payer ("fara_tva") shows no VAT at all and issues every line at "0". */
export function companyShowsVat(tipTva: string | null | undefined): boolean {
  return tipTva !== 'fara_tva';
}

/** The code a line is sent with: its own, or "0" for a company that is not a VAT payer. */
export function lineVatCodeFor(tipTva: string | null | undefined, code: string): string {
  return companyShowsVat(tipTva) ? code : '0';
}
