import type { CreateInvoice, CreateInvoiceLine, InvoiceLine, Serie, UpdateInvoice } from '../../api/types';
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
    cantitate: String(line.cantitate),
    pret_unitar: String(line.pret_unitar),
    cota_tva: line.cota_tva,
  };
}

/** A field that does not read as a number counts as 0. */
export function numberOf(text: string): number {
  const value = Number(text.trim().replace(',', '.'));
  return text.trim() === '' || !Number.isFinite(value) ? 0 : value;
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
export function saveCheck(header: Pick<EditorHeader, 'seria' | 'numar'>, lines: readonly EditorLine[]): string | null {
  if (header.seria === '' || !header.numar) return 'Serie și număr sunt obligatorii.';
  if (namedLines(lines).length === 0) return 'Adaugă cel puțin o linie pe factură.';
  return null;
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
