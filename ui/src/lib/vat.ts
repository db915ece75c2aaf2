// The interface's own amounts: line values and VAT as the editors, the detail screens and the documents show them.
// The core computes the stored totals by the same rates; it rounds an exact half away from zero, this code rounds it
// up, which differs only for negative (storno) lines.

export interface VatCodeOption {
  value: string;
  label: string;
  rate: number;
}

/** The VAT choices of a document line, in the order the drop-downs offer them. */
export const vatCodeOptions: readonly VatCodeOption[] = [
  { value: '21', label: '21%', rate: 0.21 },
  { value: '19', label: '19%', rate: 0.19 },
  { value: '9', label: '9%', rate: 0.09 },
  { value: '5', label: '5%', rate: 0.05 },
  { value: '0', label: '0%', rate: 0 },
  { value: 'E', label: 'Scutit (E)', rate: 0 },
  { value: 'AE', label: 'Taxare inversă (AE)', rate: 0 },
];

const RATES: Readonly<Record<string, number>> = { '21': 0.21, '19': 0.19, '9': 0.09, '5': 0.05, '0': 0, E: 0, AE: 0 };
const STANDARD_RATE = 0.21;

/** A code outside the known seven is taxed at the standard rate, as the core does. */
export function vatRateOf(code: string): number {
  return Object.prototype.hasOwnProperty.call(RATES, code) ? (RATES[code] as number) : STANDARD_RATE;
}

export function vatLabel(code: string): string {
  if (code === 'E') return 'Scutit TVA';
  if (code === 'AE') return 'Taxare inversă';
  return `TVA ${code}%`;
}

/** Rounds to hundredths with an exact half going up; no correction for the binary form of the product. */
export function round2(amount: number): number {
  return Math.round(amount * 100) / 100;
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
