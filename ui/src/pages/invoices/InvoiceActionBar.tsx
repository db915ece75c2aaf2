import { Link, useNavigate } from 'react-router-dom';
import { errorText } from '../../api/invoke';
import { INVOICE_STILL_USED, refusalText } from '../../lib/refusals';
import {
  useCancelInvoice,
  useCheckStatus,
  useDeleteInvoice,
  useGenerateXml,
  useStornoInvoice,
  useUploadXml,
  useValidateXml,
} from '../../api/mutations';
import type { Invoice } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { dangerButton, secondaryButton } from '../../lib/controls';
import type { ReasonDialog } from '../../lib/ReasonDialog';
import { validationText } from '../../lib/validationText';
import {
  isSending,
  NOT_SENT,
  SENDING_LABEL,
  sendOnce,
  uploadInMode,
  uploadNotice,
  useRefreshWhileSending,
  useSendingIds,
} from '../../lib/uploadGuard';
import { useAppStore } from '../../shell/store';
import { anafErrorText } from '../../lib/anafErrors';
import { confirmInvoiceDeletion } from './confirmDeletion';
import type { InvoiceFlags } from './detailRules';

/**
 * What can be done with the invoice: send it to the tax authority and follow it there, edit, cancel, reverse or delete
 * it, issue a receipt and see or save its PDF. Each button is shown only where the invoice's state allows it; what
 * happens is told through `info` and `fail`.
 */
export function InvoiceActionBar({
  invoice,
  flags,
  canCheckStatus,
  askReason,
  info,
  fail,
  onIssueReceipt,
  onPreviewInvoice,
  onSaveInvoice,
  onPreviewCombined,
}: {
  invoice: Invoice;
  flags: InvoiceFlags;
  canCheckStatus: boolean;
  askReason: ReasonDialog['ask'];
  info: (text: string) => void;
  fail: (text: string) => void;
  onIssueReceipt: () => void;
  onPreviewInvoice: () => void;
  onSaveInvoice: () => void;
  /** Null while the invoice has no active receipt to print with it. */
  onPreviewCombined: (() => void) | null;
}) {
  const navigate = useNavigate();
  const generateXml = useGenerateXml();
  const validateXml = useValidateXml();
  const uploadXml = useUploadXml();
  const checkStatus = useCheckStatus();
  const deleteInvoice = useDeleteInvoice();
  const storno = useStornoInvoice();
  const cancel = useCancelInvoice();
  const sendingIds = useSendingIds();
  // Busy while this window or any other sends the invoice, also after the screen was left and opened again.
  const sending = isSending(invoice, sendingIds);
  useRefreshWhileSending(Boolean(invoice.incarcare_in_curs));
  const transmitting = sending || generateXml.isPending || validateXml.isPending;

  // ---- the tax authority ----

  /** Uploads in the mode shown at the press; tells whether it went, was refused, or was not sent. */
  const sendNow = async (modTest: boolean, confirmed: boolean, refusedPrefix: string, accepted: string) => {
    const result = await uploadInMode(uploadXml.mutateAsync, invoice, modTest, confirmed);
    // "Transmite" tells every refusal as a failure; the single upload only the service's refusals.
    const said = uploadNotice(result, accepted, refusedPrefix, refusedPrefix !== '');
    (said.error ? fail : info)(said.text);
  };

  const transmit = async () => {
    const modTest = Boolean(useAppStore.getState().activeCompany?.mod_test);
    await sendOnce(
      invoice,
      async (confirmed) => {
        try {
          let path = invoice.xml_path;
          if (!path) {
            info('Se generează XML...');
            path = await generateXml.mutateAsync(invoice.id);
          }
          info('Se validează XML...');
          const validation = await validateXml.mutateAsync(path);
          if (!validation.valid) {
            fail(`Validare eșuată: ${validationText(validation.message)}`);
            return;
          }
          info('Se transmite la ANAF...');
          await sendNow(modTest, confirmed, 'Eroare transmitere: ', 'Transmis cu succes! Index: ');
        } catch (e) {
          fail(anafErrorText(`Eroare: ${refusalText(e)}`));
        }
      },
      () => info(NOT_SENT),
    );
  };

  const generate = async () => {
    try {
      info(`XML generat: ${await generateXml.mutateAsync(invoice.id)}`);
    } catch (e) {
      fail(`Eroare generare XML: ${errorText(e)}`);
    }
  };

  const validate = async () => {
    if (!invoice.xml_path) return;
    try {
      const result = await validateXml.mutateAsync(invoice.xml_path);
      info(result.valid ? 'XML valid!' : `Invalid: ${validationText(result.message)}`);
    } catch (e) {
      fail(`Eroare validare: ${refusalText(e)}`);
    }
  };

  const upload = async () => {
    const modTest = Boolean(useAppStore.getState().activeCompany?.mod_test);
    await sendOnce(
      invoice,
      async (confirmed) => {
        try {
          await sendNow(modTest, confirmed, '', 'Încărcat cu succes! Index: ');
        } catch (e) {
          fail(anafErrorText(`Eroare upload ANAF: ${errorText(e)}`));
        }
      },
      () => info(NOT_SENT),
    );
  };

  const status = async () => {
    if (!invoice.index_incarcare || !canCheckStatus) return;
    try {
      const result = await checkStatus.mutateAsync({
        indexIncarcare: invoice.index_incarcare,
        firmaId: invoice.firma_id,
      });
      info(`Stare: ${result.execution_status}`);
    } catch (e) {
      fail(anafErrorText(`Eroare verificare stare: ${errorText(e)}`));
    }
  };

  // ---- changes of the invoice ----

  const cancelInvoice = async () => {
    const motiv = await askReason({ title: 'Motivul anulării facturii:' });
    if (motiv === null || motiv.trim() === '') return;
    try {
      await cancel.mutateAsync({ id: invoice.id, motiv });
      info('Factura a fost anulată.');
    } catch (e) {
      fail(`Eroare anulare: ${errorText(e)}`);
    }
  };

  const reverse = async () => {
    const yes = await confirmAction(
      'Ești sigur că vrei să stornezi această factură? Se va crea o factură de stornare.',
      'Confirmare stornare',
    );
    if (!yes) return;
    try {
      const created = await storno.mutateAsync(invoice.id);
      info(`Factură stornată. Storno: ${created.seria}${created.numar}`);
    } catch (e) {
      fail(`Eroare stornare: ${errorText(e)}`);
    }
  };

  const remove = async () => {
    try {
      if (!(await confirmInvoiceDeletion(invoice))) return;
      await deleteInvoice.mutateAsync(invoice.id);
      navigate('/facturi');
    } catch (e) {
      fail(`Eroare ștergere: ${refusalText(e, { stillUsed: INVOICE_STILL_USED })}`);
    }
  };

  return (
    <div className="flex flex-wrap items-center gap-2" data-testid="detail-actions">
      {!flags.locked && !flags.cancelled && (
        <button type="button" className={secondaryButton} disabled={transmitting} onClick={transmit}>
          {sending ? SENDING_LABEL : invoice.index_incarcare ? 'Re-transmite' : 'Transmite la ANAF'}
        </button>
      )}
      {!flags.locked && (
        <button type="button" className={secondaryButton} disabled={generateXml.isPending} onClick={generate}>
          {generateXml.isPending ? 'Se generează...' : 'Generare XML'}
        </button>
      )}
      {!flags.locked && invoice.xml_path && (
        <button type="button" className={secondaryButton} disabled={validateXml.isPending} onClick={validate}>
          {validateXml.isPending ? 'Se validează...' : 'Validare XML'}
        </button>
      )}
      {!flags.locked && flags.uploadPossible && (
        <button type="button" className={secondaryButton} disabled={sending} onClick={upload}>
          {sending ? 'Se încarcă...' : invoice.index_incarcare ? 'Re-upload ANAF' : 'Upload ANAF'}
        </button>
      )}
      {!flags.locked && invoice.index_incarcare && (
        <button type="button" className={secondaryButton} disabled={checkStatus.isPending} onClick={status}>
          {checkStatus.isPending ? 'Se verifică...' : 'Verificare stare'}
        </button>
      )}
      {flags.editable && (
        <Link to={`/factura/${invoice.id}/editare`} className={secondaryButton}>
          Editare
        </Link>
      )}
      {flags.receiptPossible && (
        <button type="button" className={secondaryButton} onClick={onIssueReceipt}>
          Emite chitanță
        </button>
      )}
      <button type="button" className={secondaryButton} onClick={onPreviewInvoice}>
        Vizualizare PDF
      </button>
      <button type="button" className={secondaryButton} onClick={onSaveInvoice}>
        Descarcă PDF
      </button>
      {onPreviewCombined && (
        <button type="button" className={secondaryButton} onClick={onPreviewCombined}>
          PDF factură + chitanță
        </button>
      )}
      <div className="ml-auto flex gap-2">
        {!flags.locked && !flags.cancelled && (
          <button type="button" className={dangerButton} onClick={cancelInvoice}>
            Anulare
          </button>
        )}
        {!flags.locked && flags.reversible && (
          <button type="button" className={secondaryButton} onClick={reverse}>
            Stornare
          </button>
        )}
        {!flags.locked && (
          <button type="button" className={dangerButton} onClick={remove}>
            Șterge
          </button>
        )}
      </div>
    </div>
  );
}
