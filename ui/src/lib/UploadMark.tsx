import type { Invoice } from '../api/types';
import { isSending, MAYBE_RECEIVED, SENDING_LABEL, UNCONFIRMED_LABEL, useSendingIds } from './uploadGuard';

/**
 * Beside an invoice's submission state: that an upload of it is out now, or that one ended without an answer (ANAF
 * may hold it). Nothing otherwise.
 */
export function UploadMark({
  invoice,
}: {
  invoice: Pick<Invoice, 'id' | 'incarcare_in_curs' | 'incarcare_neconfirmata'>;
}) {
  const ids = useSendingIds();
  if (isSending(invoice, ids)) {
    return (
      <span data-upload-mark="sending" className="ml-1 text-xs font-medium text-amber-700">
        {SENDING_LABEL}
      </span>
    );
  }
  if (!invoice.incarcare_neconfirmata) return null;
  return (
    <span data-upload-mark="unconfirmed" title={MAYBE_RECEIVED} className="ml-1 text-xs font-medium text-orange-700">
      {UNCONFIRMED_LABEL}
    </span>
  );
}
