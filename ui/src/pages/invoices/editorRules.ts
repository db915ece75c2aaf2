import type { CreateInvoice, CreateInvoiceLine, InvoiceLine, Serie, UpdateInvoice } from '../../api/types';
import { readDateField } from '../../lib/dates';
import { formatNumberInput, readNumberField, typedNumber } from '../../lib/numbers';
import { nextSeriesNumber } from './series';

// The invoice editor's rules, apart from the screen: the series it starts from, the number it proposes, and the
// record a save sends.

/** One line as the editor holds it; quantity and price keep the text being typed. */
export interface EditorLine {
  denumire: string;
  um: string;
  um_ubl: string;
  cantitate: string;
  pret_unitar: string;
  cota_tva: string;
}

export function newInvoiceLine(): EditorLine {
  return { denumire: '', um: 'Bucată', um_ubl: 'H87', cantitate: '1', pret_unitar: '0', cota_tva: '21' };
}

export function lineFromStored(line: InvoiceLine): EditorLine {
  return {
    denumire: line.denumire,
    um: line.um,
    um_ubl: line.um_ubl,
    cantitate: formatNumberInput(line.cantitate, 0, QUANTITY_DECIMALS),
    pret_unitar: formatNumberInput(line.pret_unitar, 2, PRICE_DECIMALS),
    cota_tva: line.cota_tva,
  };
}

/** Quantities keep three decimals (an invoice made from a proforma may carry them). */
export const QUANTITY_DECIMALS = 3;
/** Prices keep the four decimals the e-invoice writes for them (2.675 from an article stays 2.675). */
export const PRICE_DECIMALS = 4;

/** The live value of a field while it is typed ("2,5", "1.250,50"); a text that does not read counts as 0. */
export const numberOf = typedNumber;

/** The rules a line's quantity and price are read by, named as the line's fields are. */
export function quantityRules(position: number) {
  return { label: `Cantitate linia ${position}`, maxDecimals: QUANTITY_DECIMALS, allowNegative: true };
}

export function priceRules(position: number) {
  return { label: `Preț unitar linia ${position}`, maxDecimals: PRICE_DECIMALS, allowNegative: true };
}

/**
 * The first named line whose quantity or price does not read as a number: its message, or null. A line is never
 * saved with a 0 the user did not type.
 */
export function lineRefusal(lines: readonly EditorLine[]): string | null {
  for (const [index, line] of lines.entries()) {
    if (line.denumire.trim() === '') continue;
    const position = index + 1;
    for (const [text, rules] of [
      [line.cantitate, quantityRules(position)],
      [line.pret_unitar, priceRules(position)],
    ] as const) {
      const reading = readNumberField(text, rules);
      if (!reading.ok) return reading.message;
    }
  }
  return null;
}

export const paymentModeOptions: readonly { value: string; label: string }[] = [
  { value: 'transfer', label: 'Transfer bancar' },
  { value: 'OP', label: 'Ordin de plată' },
  { value: 'numerar', label: 'Numerar' },
  { value: 'card', label: 'Card bancar' },
  { value: 'cec', label: 'CEC' },
];

export const currencyOptions: readonly string[] = ['RON', 'EUR', 'USD'];

/** The number a new invoice proposes: the series' next free number. */
export const proposedNumber = nextSeriesNumber;

/** The series the editor settles on: the one chosen, else the default, else the first; none without series. */
export function preselectedSeries(series: readonly Serie[], selectedId: number | null): Serie | null {
  if (series.length === 0) return null;
  return series.find((s) => s.id === selectedId) ?? series.find((s) => s.implicita) ?? (series[0] as Serie);
}

/** The hint under the payment mode when a bank payment is chosen and the company has no IBAN; empty otherwise. */
export function ibanHint(modPlata: string, iban: string | null | undefined): string {
  if (iban) return '';
  if (modPlata === 'transfer')
    return 'Firma nu are IBAN configurat. Adaugă IBAN din Setări pentru plată prin transfer bancar.';
  if (modPlata === 'OP')
    return 'Firma nu are IBAN configurat. Adaugă IBAN din Setări pentru plată prin ordin de plată.';
  return '';
}

export interface EditorHeader {
  partener_id: number | null;
  seria: string;
  numar: number;
  data_emitere: string;
  data_scadenta: string;
  moneda: string;
  mod_plata: string;
  observatii: string;
}

/** The lines a save sends and the totals count: those with a name, as typed. */
export function namedLines<T extends { denumire: string }>(lines: readonly T[]): T[] {
  return lines.filter((l) => l.denumire.trim() !== '');
}

/**
 * The lines as the core takes them. A company that is not a VAT payer sends every line at "0", whatever the line
 * holds: its invoices carry no VAT.
 */
export function requestLines(lines: readonly EditorLine[], vatShown: boolean): CreateInvoiceLine[] {
  return namedLines(lines).map((l) => ({
    denumire: l.denumire,
    um: l.um,
    um_ubl: l.um_ubl,
    cantitate: numberOf(l.cantitate),
    pret_unitar: numberOf(l.pret_unitar),
    cota_tva: vatShown ? l.cota_tva : '0',
  }));
}

/** The local checks of a save, in order; the error text, or null when the save may go on. */
export function saveCheck(
  header: Pick<EditorHeader, 'seria' | 'numar'> & Partial<Pick<EditorHeader, 'data_emitere' | 'data_scadenta'>>,
  lines: readonly EditorLine[],
): string | null {
  if (header.seria === '' || !header.numar) return 'Serie și număr sunt obligatorii.';
  if (header.data_emitere !== undefined) {
    const issued = readDateField(header.data_emitere, { label: 'Data emitere' });
    if (!issued.ok) return issued.message;
  }
  if (header.data_scadenta !== undefined) {
    const due = readDateField(header.data_scadenta, { label: 'Data scadenței', optional: true });
    if (!due.ok) return due.message;
  }
  if (namedLines(lines).length === 0) return 'Adaugă cel puțin o linie pe factură.';
  return lineRefusal(lines);
}

/** The core's own refusal of an invoice without a customer, said before anything is sent. */
export const MISSING_CLIENT = 'O factură nu poate fi emisă fără client. Alegeți clientul facturii.';

/**
 * An invoice needs its customer: an empty client field, or a name typed in the search but never picked from the list,
 * stops the save.
 */
export function clientRefusal(search: string, partnerId: number | null): string | null {
  if (partnerId !== null) return null;
  if (search.trim() === '') return MISSING_CLIENT;
  return `Clientul „${search.trim()}” nu a fost ales din listă. Alegeți clientul din lista de sugestii.`;
}

export function createRequest(
  firmaId: number,
  header: EditorHeader,
  lines: readonly EditorLine[],
  vatShown: boolean,
): CreateInvoice {
  const rest = updateRequest(header, lines, vatShown, null);
  return { firma_id: firmaId, ...rest, linii: rest.linii ?? [] } as CreateInvoice;
}

/**
 * The update record. An empty due date, notes field or partner is left out, so the core keeps its default; but a
 * due date or notes that were stored and that the user emptied are sent as "": the core keeps the stored value of
 * every key left out, so leaving them out would keep the old text while the screen reports the change as saved.
 * (A partner cannot be taken off an invoice: the core keeps the stored one.)
 */
export function updateRequest(
  header: EditorHeader,
  lines: readonly EditorLine[],
  vatShown: boolean,
  stored: { data_scadenta: string | null; observatii: string | null } | null,
): UpdateInvoice {
  const data: UpdateInvoice = {};
  if (header.partener_id !== null) data.partener_id = header.partener_id;
  data.seria = header.seria;
  data.numar = header.numar;
  data.data_emitere = header.data_emitere;
  if (header.data_scadenta !== '') data.data_scadenta = header.data_scadenta;
  else if (stored?.data_scadenta) data.data_scadenta = '';
  data.moneda = header.moneda;
  data.mod_plata = header.mod_plata;
  if (header.observatii !== '') data.observatii = header.observatii;
  else if (stored?.observatii) data.observatii = '';
  data.linii = requestLines(lines, vatShown);
  return data;
}
