import type { Invoice, Serie } from '../../api/types';
import { nextSeriesNumber } from './series';
import { receiptCheck as listReceiptCheck, rowFlags, type ReceiptForm, type RowFlags } from './listRules';

// The invoice detail's rules apart from the screen. The state flags and the proposed receipt are the list's; the
// detail adds whether an upload is possible, and names the receipt series and a missing one its own way.

export type { ReceiptForm } from './listRules';
export { receiptFormFor, receiptRequest } from './listRules';

export interface InvoiceFlags extends RowFlags {
  uploadPossible: boolean;
}

export function invoiceFlags(inv: Invoice): InvoiceFlags {
  return {
    ...rowFlags(inv),
    uploadPossible:
      !!inv.xml_path && (!inv.index_incarcare || inv.status_depunere === 'eroare' || inv.execution_status === 'nok'),
  };
}

/** "CH (nr. 5) - Implicită": a receipt series with the number its next receipt gets. */
export function receiptSeriesLabel(s: Serie): string {
  return `${s.serie} (nr. ${nextSeriesNumber(s)})${s.implicita ? ' - Implicită' : ''}`;
}

/** The list's checks, in order; without a series the detail only asks for one. */
export function receiptCheck(form: ReceiptForm): string | null {
  const refused = listReceiptCheck({ ...form, serie_id: form.serie_id ?? 0 });
  if (refused !== null) return refused;
  return form.serie_id === null ? 'Selectează o serie de chitanțe.' : null;
}
