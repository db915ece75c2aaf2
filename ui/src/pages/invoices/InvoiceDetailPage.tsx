import { useCallback, useEffect, useRef, useState } from 'react';
import { Link, useParams } from 'react-router-dom';
import { errorText } from '../../api/invoke';
import {
  useCompanies,
  useInvoice,
  useInvoiceMessages,
  useInvoiceReceipts,
  usePartner,
  useReceiptSeries,
} from '../../api/queries';
import type { Chitanta, Company, Invoice, InvoiceLine, Partner } from '../../api/types';
import { buildInvoicePdf, invoicePdfFileName } from '../../pdf/invoicePdf';
import {
  buildInvoiceWithReceiptPdf,
  invoiceWithReceiptPdfFileName,
  newestActiveReceipt,
} from '../../pdf/invoiceWithReceiptPdf';
import type { PdfDocument } from '../../pdf/pdf';
import { PdfPreviewModal } from '../../pdf/PdfPreview';
import { previewPdfAddress } from '../../pdf/invoicePdf';
import { savePdf } from '../../pdf/save';
import { useReasonDialog } from '../../lib/ReasonDialog';
import { authorizationAddress, isTokenRefusal, useRememberTokenRefusal } from '../../lib/anafRefusal';
import { useAppStore } from '../../shell/store';
import { invoiceFlags, receiptFormFor, type ReceiptForm } from './detailRules';
import { secondaryButton } from '../../lib/controls';
import {
  InvoiceDetailHeader,
  InvoiceFactsCard,
  InvoiceLinesCard,
  InvoiceReceiptsCard,
  InvoiceTotalsCard,
} from './InvoiceDetailCards';
import { InvoiceActionBar } from './InvoiceActionBar';
import { InvoiceReceiptForm } from './InvoiceReceiptForm';
import { InvoiceUploadHistory } from './InvoiceUploadHistory';

type Message = { kind: 'info' | 'error'; text: string } | null;

const NO_RECEIPTS: Chitanta[] = [];

/** A document on screen: its in-memory address and how its "Descarcă" saves that same document. */
interface Preview {
  url: string;
  doc: PdfDocument;
  fileName: string;
}

export function InvoiceDetailPage() {
  const { id } = useParams();
  const invoiceId = Number.parseInt(id ?? '', 10);
  const query = useInvoice(Number.isNaN(invoiceId) ? null : invoiceId);

  if (query.isLoading) {
    return (
      <section data-screen="InvoiceDetailPage">
        <p className="text-gray-600">Se încarcă...</p>
      </section>
    );
  }
  if (!query.data) {
    return (
      <section data-screen="InvoiceDetailPage" className="space-y-2">
        <p className="text-gray-600">Factura nu a fost găsită.</p>
        <Link to="/facturi" className="text-blue-600 hover:underline">
          Înapoi la facturi
        </Link>
      </section>
    );
  }
  // Another invoice is another screen: a receipt form begun for one never stays open over the next.
  return <InvoiceDetail key={query.data.invoice.id} invoice={query.data.invoice} lines={query.data.lines} />;
}

function InvoiceDetail({ invoice, lines }: { invoice: Invoice; lines: InvoiceLine[] }) {
  const active = useAppStore((s) => s.activeCompany);
  const companies = useCompanies();
  // The invoice's own company issues its documents and receipts, whichever company is active: the screen shows any
  // invoice by its id.
  const company: Company | null =
    companies.data?.find((c) => c.id === invoice.firma_id) ?? (active?.id === invoice.firma_id ? active : null);
  const firmaId = invoice.firma_id;
  const vatShown = (company ?? active)?.tip_tva !== 'fara_tva';

  // The invoice's own client and receipts, asked of the core by themselves: not the company's whole lists.
  const partner: Partner | null = usePartner(firmaId, invoice.partener_id).data ?? null;
  const messages = useInvoiceMessages(invoice.index_incarcare, firmaId);
  const receipts = useInvoiceReceipts(firmaId, invoice.id).data ?? NO_RECEIPTS;
  const receiptSeries = useReceiptSeries(firmaId);

  const reason = useReasonDialog();

  const [message, setMessage] = useState<Message>(null);
  const info = (text: string) => setMessage({ kind: 'info', text });
  const fail = (text: string) => setMessage({ kind: 'error', text });
  useRememberTokenRefusal(message?.kind === 'error', message?.text ?? '', firmaId);
  // A message tells of the company and environment it was raised in ("Transmis cu succes!" in test mode says nothing
  // of production): a switch from one to another takes it away.
  const scope = active ? `${active.id}:${Boolean(active.mod_test)}` : null;
  const lastScope = useRef(scope);
  useEffect(() => {
    if (scope === null) return;
    if (lastScope.current !== null && lastScope.current !== scope) setMessage(null);
    lastScope.current = scope;
  }, [scope]);

  const [preview, setPreview] = useState<Preview | null>(null);
  const previewRef = useRef<Preview | null>(null);
  const showPreview = useCallback((next: Preview | null) => {
    if (previewRef.current) URL.revokeObjectURL(previewRef.current.url);
    previewRef.current = next;
    setPreview(next);
  }, []);
  useEffect(() => () => showPreview(null), [showPreview]);

  const [receiptForm, setReceiptForm] = useState<ReceiptForm | null>(null);
  const [combinedAfterReceipt, setCombinedAfterReceipt] = useState(true);

  const flags = invoiceFlags(invoice);

  // ---- documents ----

  const invoiceDoc = (): PdfDocument | null => (company ? buildInvoicePdf(invoice, lines, company, partner) : null);
  const combinedDoc = (receipt: Chitanta): PdfDocument | null =>
    company ? buildInvoiceWithReceiptPdf(invoice, lines, company, partner, receipt) : null;
  const noCompany = 'firma facturii nu a fost găsită.';

  const openPreview = async (doc: PdfDocument | null, fileName: string, prefix: string) => {
    try {
      if (!doc) throw new Error(noCompany);
      showPreview({ url: await previewPdfAddress(doc), doc, fileName });
    } catch (e) {
      fail(`${prefix}${errorText(e)}`);
    }
  };

  const save = async (doc: PdfDocument | null, fileName: string) => {
    try {
      if (!doc) throw new Error(noCompany);
      await savePdf(doc, fileName);
    } catch (e) {
      fail(`Eroare salvare PDF: ${errorText(e)}`);
    }
  };

  const combinedReceipt = newestActiveReceipt(receipts);

  // ---- receipt ----

  // A form already open keeps what was typed in it.
  const openReceiptForm = () => setReceiptForm((open) => open ?? receiptFormFor(invoice, receiptSeries.data ?? []));

  const receiptIssued = async (created: Chitanta) => {
    info('Chitanță emisă cu succes.');
    setReceiptForm(null);
    if (combinedAfterReceipt) {
      await openPreview(combinedDoc(created), invoiceWithReceiptPdfFileName(invoice), 'Eroare generare PDF combinat: ');
    }
  };

  // ---- the screen ----

  return (
    <section data-screen="InvoiceDetailPage" className="space-y-4">
      <InvoiceDetailHeader invoice={invoice} cancelled={flags.cancelled} />

      {message && (
        <div
          role={message.kind === 'error' ? 'alert' : 'status'}
          data-testid="detail-message"
          className={`flex items-start justify-between gap-2 whitespace-pre-line rounded border px-4 py-2 text-sm ${
            message.kind === 'error'
              ? 'border-red-300 bg-red-50 text-red-800'
              : 'border-blue-300 bg-blue-50 text-blue-800'
          }`}
        >
          <span>
            {message.text}
            {message.kind === 'error' && isTokenRefusal(message.text) && (
              <Link to={authorizationAddress(firmaId)} className="ml-2 font-medium underline" data-testid="renew-link">
                Deschide Autorizare
              </Link>
            )}
          </span>
          <button type="button" aria-label="Închide mesajul" onClick={() => setMessage(null)} className="font-bold">
            X
          </button>
        </div>
      )}

      <InvoiceActionBar
        invoice={invoice}
        flags={flags}
        canCheckStatus={active !== null}
        askReason={reason.ask}
        info={info}
        fail={fail}
        onIssueReceipt={openReceiptForm}
        onPreviewInvoice={() => openPreview(invoiceDoc(), invoicePdfFileName(invoice), 'Eroare generare PDF: ')}
        onSaveInvoice={() => save(invoiceDoc(), invoicePdfFileName(invoice))}
        onPreviewCombined={
          combinedReceipt
            ? () =>
                openPreview(
                  combinedDoc(combinedReceipt),
                  invoiceWithReceiptPdfFileName(invoice),
                  'Eroare generare PDF: ',
                )
            : null
        }
      />

      <div className="grid grid-cols-1 gap-4 lg:grid-cols-3">
        <InvoiceFactsCard invoice={invoice} flags={flags} />
        <InvoiceTotalsCard invoice={invoice} lines={lines} flags={flags} vatShown={vatShown} />
      </div>

      <InvoiceLinesCard lines={lines} currency={invoice.moneda} vatShown={vatShown} />

      <InvoiceUploadHistory messages={messages.data ?? []} />

      <InvoiceReceiptsCard receipts={receipts} />

      {receiptForm && (
        <InvoiceReceiptForm
          invoice={invoice}
          form={receiptForm}
          series={receiptSeries.data ?? []}
          combined={combinedAfterReceipt}
          canIssue={active !== null}
          onChange={setReceiptForm}
          onCombinedChange={setCombinedAfterReceipt}
          onRefused={fail}
          onIssued={receiptIssued}
          onClose={() => setReceiptForm(null)}
        />
      )}

      {preview && (
        <PdfPreviewModal
          url={preview.url}
          onClose={() => showPreview(null)}
          actions={
            <button type="button" className={secondaryButton} onClick={() => save(preview.doc, preview.fileName)}>
              Descarcă
            </button>
          }
        />
      )}
      {reason.dialog}
    </section>
  );
}
