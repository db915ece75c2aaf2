import type { Invoice } from '../../api/types';

// What the transmission screen lists and what each row offers. The upload and lock rules are the invoice list's:
// an invoice the tax authority holds ("incarcata") or has accepted is never uploaded, edited, regenerated or deleted
// from here; only its status can be checked.

type TransmitFields = Pick<Invoice, 'status_depunere' | 'execution_status' | 'index_incarcare' | 'xml_path'>;

const LOCKED_STATES: ReadonlySet<string> = new Set(['depusa', 'validata', 'ok', 'incarcata']);

export function isSubmissionLocked(invoice: Pick<Invoice, 'status_depunere'>): boolean {
  return invoice.status_depunere != null && LOCKED_STATES.has(invoice.status_depunere);
}

/** A first upload, or a new one after the tax authority refused the last. The XML must exist. */
export function offersUpload(invoice: TransmitFields): boolean {
  return (
    !isSubmissionLocked(invoice) &&
    Boolean(invoice.xml_path) &&
    (!invoice.index_incarcare || invoice.status_depunere === 'eroare' || invoice.execution_status === 'nok')
  );
}

/** Kept: not cancelled and not accepted; oldest issue date first, the list's order within a day. */
export function invoicesToTransmit<T extends Pick<Invoice, 'anulata' | 'status_depunere' | 'data_emitere'>>(
  invoices: readonly T[],
): T[] {
  const kept = invoices.filter(
    (inv) => !inv.anulata && inv.status_depunere !== 'depusa' && inv.status_depunere !== 'validata',
  );
  // Array.prototype.sort is stable, so invoices of one date keep the list's order (higher number first).
  return kept.sort((a, b) => (a.data_emitere ?? '').localeCompare(b.data_emitere ?? ''));
}

/**
 * The one-action send ("Transmite"): generates the XML when missing, validates and uploads. Offered where an upload
 * would be (the XML is made first when it is missing).
 */
export function offersTransmit(invoice: TransmitFields): boolean {
  return offersUpload({ ...invoice, xml_path: invoice.xml_path || 'to be generated' });
}

export type TransmitMenuEntry = 'generate' | 'validate' | 'upload' | 'status' | 'edit' | 'delete';

export function transmitMenuEntries(invoice: TransmitFields): TransmitMenuEntry[] {
  const locked = isSubmissionLocked(invoice);
  const entries: TransmitMenuEntry[] = [];
  if (!locked) entries.push('generate');
  if (!locked && invoice.xml_path) entries.push('validate');
  if (offersUpload(invoice)) entries.push('upload');
  if (invoice.index_incarcare) entries.push('status');
  if (!locked) entries.push('edit', 'delete');
  return entries;
}
