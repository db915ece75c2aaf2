import { chitantaApi } from '../../api/chitanta';
import type { Invoice } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { deleteInvoiceQuestion } from './listRules';

/**
 * Asks before an invoice is deleted, naming the receipts that pay it as the core knows them at this moment; true only
 * for yes. A failed read of the receipts rejects, so no deletion is asked for without them.
 */
export async function confirmInvoiceDeletion(inv: Pick<Invoice, 'id' | 'firma_id'>): Promise<boolean> {
  const paying = await chitantaApi.list(inv.firma_id, inv.id);
  return confirmAction(deleteInvoiceQuestion(paying), 'Confirmare ștergere');
}
