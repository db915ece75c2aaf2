import type { Invoice } from '../../api/types';
import { menuEntries, rowFlags } from '../invoices/listRules';

// What the transmission screen lists and what each row offers. The upload and lock rules are the invoice list's
// (one rule for both screens): an invoice the tax authority holds ("incarcata") or has accepted is never uploaded,
// edited, regenerated or deleted from here; only its status can be checked.

export function isSubmissionLocked(invoice: Invoice): boolean {
  return rowFlags(invoice).locked;
}

/** Where the invoice list offers "Upload ANAF" / "Re-upload ANAF". */
export function offersUpload(invoice: Invoice): boolean {
  return menuEntries(invoice, false).some((entry) => entry.action === 'upload');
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
export function offersTransmit(invoice: Invoice): boolean {
  return offersUpload({ ...invoice, xml_path: invoice.xml_path || 'to be generated' });
}

export type TransmitMenuEntry = 'generate' | 'validate' | 'upload' | 'status' | 'edit' | 'delete';

export function transmitMenuEntries(invoice: Invoice): TransmitMenuEntry[] {
  const locked = isSubmissionLocked(invoice);
  const entries: TransmitMenuEntry[] = [];
  if (!locked) entries.push('generate');
  if (!locked && invoice.xml_path) entries.push('validate');
  if (offersUpload(invoice)) entries.push('upload');
  if (invoice.index_incarcare) entries.push('status');
  if (!locked) {
    // As in the invoice list: a reversal, or an original its reversal mirrors, is not edited.
    if (rowFlags(invoice).editable) entries.push('edit');
    entries.push('delete');
  }
  return entries;
}
