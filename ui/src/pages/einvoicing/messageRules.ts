import type { AnafMessage } from '../../api/types';
import { fitWithTail, safeFileName as safeSavedName } from '../../pdf/save';
import { readNumberField } from '../../lib/numbers';
import { plural } from '../../lib/plural';

// The rules of the received and submitted screens: what a row shows, the days field, and the names of the exported
// files and archive entries.

export const DEFAULT_DAYS = 60;

/** The days field's name in its message. */
export const DAYS_LABEL = 'Zile';

/**
 * The days field: the whole part of the number typed (read as every number field reads it); empty or zero gives 60;
 * negatives pass unchanged. A text that is no number is refused with its message, so no other span is asked for.
 */
export function parseDays(entry: string): { ok: true; value: number } | { ok: false; message: string } {
  const reading = readNumberField(entry, { label: DAYS_LABEL, allowNegative: true, optional: true });
  if (!reading.ok) return reading;
  const value = Math.trunc(reading.value ?? 0);
  return { ok: true, value: value === 0 ? DEFAULT_DAYS : value };
}

export function isUndownloaded(row: Pick<AnafMessage, 'xml_path' | 'pdf_path'>): boolean {
  return !row.xml_path && !row.pdf_path;
}

export function invoiceLabel(row: Pick<AnafMessage, 'numar_factura' | 'id_factura'>): string | null {
  return row.numar_factura ?? row.id_factura ?? null;
}

/**
 * The end of a bulk download, as the banner tells it: the counts, and for a run that an error of the exchange ended
 * (`reason`), why it stopped.
 */
export function bulkResultText(stopped: boolean, ok: number, failed: number, reason: string | null = null): string {
  const done = plural(ok, 'factură descărcată', 'facturi descărcate');
  const errors = plural(failed, 'eroare', 'erori');
  if (reason !== null) return `Descărcare oprită: ${reason}\n${done}, ${errors}.`;
  if (stopped) return `Descărcare oprită. ${done}, ${errors}.`;
  return failed === 0 ? `Descărcare completă: ${done}.` : `Descărcare completă: ${done}, ${errors}.`;
}

// ---- exported file and entry names --------------------------------------------------------------------------------

/** The saved-file rule (characters no file system takes become "_"); a blank name becomes "factura". */
export function safeFileName(text: string): string {
  return text.trim() === '' ? 'factura' : safeSavedName(text);
}

/** "facturi-depuse-{from or start}_{to or azi}", the name of the joined PDF and of the archive. */
export function exportBaseName(from: string, to: string): string {
  return `facturi-depuse-${from || 'start'}_${to || 'azi'}`;
}

const present = (text: string | null | undefined): text is string => text != null && text !== '';

export function zipEntryBaseName(
  row: Pick<AnafMessage, 'id' | 'numar_factura' | 'id_factura' | 'data_factura' | 'data_creare' | 'beneficiar'>,
): string {
  const label = [row.numar_factura, row.id_factura].find(present) ?? String(row.id);
  const date = [row.data_factura, row.data_creare].find(present);
  const parts = [label, date, present(row.beneficiar) ? row.beneficiar : undefined].filter(present);
  return safeFileName(parts.join('_'));
}

/**
 * "{b}.pdf", or "{b}_{k}.pdf" with the smallest k not yet used; the name is added to `used`. A long base is cut so
 * that the entry still unpacks to a file name the system takes.
 */
export function uniqueEntryName(base: string, used: Set<string>): string {
  let name = fitWithTail(base, '.pdf');
  for (let k = 1; used.has(name); k++) name = fitWithTail(base, `_${k}.pdf`);
  used.add(name);
  return name;
}

/** A row's own currency; rows read before currencies were stored count as RON, as the dashboard counts them. */
export function messageCurrency(m: { moneda?: string | null }): string {
  const code = m.moneda?.trim();
  return code ? code : 'RON';
}
