import { useQueryClient } from '@tanstack/react-query';
import { useState, type ReactNode } from 'react';
import { Link, useNavigate, useParams } from 'react-router-dom';
import { errorText } from '../../api/invoke';
import { invoiceApi } from '../../api/invoice';
import { queryKeys } from '../../api/queryKeys';
import { useAnuleazaChitanta, useDeleteChitanta, useReactiveazaChitanta, useUpdateChitanta } from '../../api/mutations';
import { findPartner, useChitanta, useIncasariFactura, useInvoice } from '../../api/queries';
import type { Chitanta } from '../../api/types';
import { buildInvoiceWithReceiptPdf, saveInvoiceWithReceiptPdf } from '../../pdf/invoiceWithReceiptPdf';
import { PdfPreviewModal, usePdfPreview } from '../../pdf/PdfPreview';
import { issuerOf } from '../../pdf/issuer';
import { buildReceiptPdf, saveReceiptPdf } from '../../pdf/receiptPdf';
import { confirmAction } from '../../lib/confirm';
import { formatDateRo } from '../../lib/dates';
import { formatMoney } from '../../lib/money';
import { useReasonDialog } from '../../lib/ReasonDialog';
import { useAppStore } from '../../shell/store';
import { ReceiptEditPanel } from './ReceiptEditPanel';
import { Notice, smallButton, type NoticeState } from './parts';
import {
  BANK_SERIES,
  checkReceiptForm,
  currencyChangeRefusal,
  formFromReceipt,
  modeLabel,
  receiptNumberLabel,
  receiptUpdateData,
  type ReceiptForm,
} from './receiptRules';
import { smallDangerButton } from '../../lib/controls';

function Row({ label, children, tone }: { label: string; children: ReactNode; tone?: string }) {
  return (
    <div className="flex justify-between gap-4 border-b border-gray-100 py-1.5 text-sm">
      <dt className="text-gray-500">{label}</dt>
      <dd className={`text-right font-medium ${tone ?? ''}`}>{children}</dd>
    </div>
  );
}

function NotFound() {
  return (
    <section data-screen="ReceiptDetailPage" className="py-16 text-center text-gray-600">
      <p>Chitanta nu a fost gasita.</p>
      <Link to="/incasari" className="text-blue-700 hover:underline">
        Inapoi la incasari
      </Link>
    </section>
  );
}

export function ReceiptDetailPage() {
  const params = useParams();
  // Another receipt is another screen: an edit begun on one never stays open over the next.
  return <ReceiptDetail key={params.id} id={Number(params.id)} />;
}

function ReceiptDetail({ id }: { id: number }) {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const company = useAppStore((s) => s.activeCompany);
  const receiptQuery = useChitanta(id);
  const allocations = useIncasariFactura(id);
  const receipt: Chitanta | null | undefined = receiptQuery.data;
  const relatedId = allocations.data?.[0]?.factura_id ?? receipt?.factura_id ?? null;
  const invoice = useInvoice(relatedId);
  const updateReceipt = useUpdateChitanta();
  const cancelReceipt = useAnuleazaChitanta();
  const reactivateReceipt = useReactiveazaChitanta();
  const deleteReceipt = useDeleteChitanta();
  const preview = usePdfPreview();
  const reasonDialog = useReasonDialog();

  const [notice, setNotice] = useState<NoticeState | null>(null);
  const [editForm, setEditForm] = useState<ReceiptForm | null>(null);

  if (receiptQuery.isLoading) {
    return (
      <section data-screen="ReceiptDetailPage" className="py-16 text-center text-gray-500">
        Se incarca...
      </section>
    );
  }
  if (!receipt || !company) return <NotFound />;

  const r = receipt;
  const cancelled = r.status === 'anulata';
  const bank = r.serie === BANK_SERIES;
  const failed = (e: unknown) => setNotice({ kind: 'error', text: `Eroare: ${errorText(e)}` });
  const info = (text: string) => setNotice({ kind: 'info', text });

  const invoiceDocument = async () => {
    const loaded = invoice.data!;
    const { firma_id: firmaId, partener_id: partnerId } = loaded.invoice;
    // The invoice's client alone: the document does not need the company's whole list.
    const partner = partnerId === null ? null : await findPartner(firmaId, partnerId);
    return { ...loaded, partner, issuer: await issuerOf(r.firma_id) };
  };

  const onPreviewReceipt = async () => {
    try {
      await preview.show(buildReceiptPdf(r, await issuerOf(r.firma_id)));
    } catch (e) {
      setNotice({ kind: 'error', text: `Eroare generare PDF: ${errorText(e)}` });
    }
  };

  const onPreviewCombined = async () => {
    try {
      const d = await invoiceDocument();
      await preview.show(buildInvoiceWithReceiptPdf(d.invoice, d.lines, d.issuer, d.partner, r));
    } catch (e) {
      setNotice({ kind: 'error', text: `Eroare generare PDF: ${errorText(e)}` });
    }
  };

  const quietly = async (run: () => Promise<unknown>) => {
    try {
      await run();
    } catch {
      // Saving a document reports nothing on this screen.
    }
  };

  const onSave = async () => {
    if (!editForm) return;
    const problem = checkReceiptForm(editForm, false, 'Suma trebuie sa fie un numar pozitiv.');
    if (problem !== null) {
      setNotice({ kind: 'error', text: problem });
      return;
    }
    try {
      if (editForm.moneda !== r.moneda) {
        // The invoices the receipt pays, each in its own currency (read once, then from the cache).
        const paid = await Promise.all(
          (allocations.data ?? []).map(async (a) => {
            const { invoice: inv } = await queryClient.fetchQuery({
              queryKey: queryKeys.invoice(a.factura_id),
              queryFn: () => invoiceApi.get(a.factura_id),
            });
            return { label: `${inv.seria}-${inv.numar}`, moneda: inv.moneda };
          }),
        );
        const refusal = currencyChangeRefusal(r.moneda, editForm.moneda, paid);
        if (refusal !== null) {
          setNotice({ kind: 'error', text: refusal });
          return;
        }
      }
      await updateReceipt.mutateAsync({ id: r.id, data: receiptUpdateData(editForm) });
      info('Încasare actualizată.');
      setEditForm(null);
    } catch (e) {
      failed(e);
    }
  };

  const onCancel = async () => {
    const motiv = await reasonDialog.ask({ title: 'Anulare chitanță', label: 'Motivul anulării:' });
    if (motiv === null || motiv.trim() === '') return;
    try {
      await cancelReceipt.mutateAsync({ id: r.id, motiv });
      info('Chitanță anulată.');
    } catch (e) {
      failed(e);
    }
  };

  const onReactivate = async () => {
    try {
      await reactivateReceipt.mutateAsync(r.id);
      info('Chitanță reactivată.');
    } catch (e) {
      failed(e);
    }
  };

  const onDelete = async () => {
    if (!(await confirmAction('Ești sigur că vrei să ștergi această chitanță?', 'Confirmare ștergere'))) return;
    try {
      await deleteReceipt.mutateAsync(r.id);
      navigate('/incasari');
    } catch (e) {
      failed(e);
    }
  };

  const list = allocations.data ?? [];

  return (
    <section data-screen="ReceiptDetailPage" className="space-y-4">
      <div className="flex items-start justify-between">
        <div className="flex items-start gap-3">
          <Link to="/incasari" aria-label="Înapoi" className="mt-1 text-xl text-gray-500 hover:text-gray-800">
            ←
          </Link>
          <div>
            <h1 className="text-2xl font-bold">
              {bank ? `Încasare bancă #${r.numar}` : `Chitanță ${r.serie}-${r.numar}`}
            </h1>
            <p className="text-sm text-gray-600">{`${formatDateRo(r.data_emitere)} — ${r.platitor}`}</p>
          </div>
        </div>
        {cancelled ? (
          <span className="rounded-full bg-red-100 px-3 py-1 text-sm font-medium text-red-800">Anulată</span>
        ) : (
          <span className="rounded-full bg-green-100 px-3 py-1 text-sm font-medium text-green-800">Activă</span>
        )}
      </div>

      {notice && <Notice notice={notice} onClose={() => setNotice(null)} closeLabel="X" />}

      <div className="flex flex-wrap items-center gap-2">
        <button type="button" onClick={onPreviewReceipt} className={smallButton}>
          Vizualizare PDF
        </button>
        <button
          type="button"
          onClick={() => quietly(async () => saveReceiptPdf(r, await issuerOf(r.firma_id)))}
          className={smallButton}
        >
          Descarcă PDF
        </button>
        {invoice.data && (
          <>
            <button type="button" onClick={onPreviewCombined} className={smallButton}>
              PDF factura + chitanta
            </button>
            <button
              type="button"
              onClick={() =>
                quietly(async () => {
                  const d = await invoiceDocument();
                  return saveInvoiceWithReceiptPdf(d.invoice, d.lines, d.issuer, d.partner, r);
                })
              }
              className={smallButton}
            >
              Descarcă factură + chitanță
            </button>
          </>
        )}
        <div className="ml-auto flex gap-2">
          {cancelled ? (
            <button type="button" onClick={onReactivate} className={smallButton}>
              Reactivează
            </button>
          ) : (
            <>
              <button
                type="button"
                onClick={() => setEditForm((open) => open ?? formFromReceipt(r))}
                className={smallButton}
              >
                Editare
              </button>
              <button type="button" onClick={onCancel} className={smallButton}>
                Anulare
              </button>
            </>
          )}
          <button type="button" onClick={onDelete} className={smallDangerButton}>
            Șterge
          </button>
        </div>
      </div>

      {editForm && (
        <ReceiptEditPanel
          form={editForm}
          setForm={(change) => setEditForm((f) => (f ? change(f) : f))}
          saving={updateReceipt.isPending}
          onSave={onSave}
          onClose={() => setEditForm(null)}
        />
      )}

      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        <div className="rounded-lg border border-gray-200 bg-white p-4 shadow-sm">
          <h2 className="mb-2 font-semibold">Detalii încasare</h2>
          <dl>
            <Row label="Serie / Număr">{receiptNumberLabel(r)}</Row>
            <Row label="Data emitere">{formatDateRo(r.data_emitere)}</Row>
            <Row label="Plătitor">{r.platitor}</Row>
            {r.cui_platitor && <Row label="CUI plătitor">{r.cui_platitor}</Row>}
            <Row label="Mod plată">{modeLabel(r.mod_plata)}</Row>
            {r.numar_document && <Row label="Nr. document">{r.numar_document}</Row>}
            {r.data_document && <Row label="Data document">{formatDateRo(r.data_document)}</Row>}
            {r.reprezentand && <Row label="Reprezentând">{r.reprezentand}</Row>}
            {cancelled && (
              <Row label="Motiv anulare" tone="text-red-700">
                {r.motiv_anulare ?? '-'}
              </Row>
            )}
            {cancelled && r.data_anulare && (
              <Row label="Data anulare" tone="text-red-700">
                {formatDateRo(r.data_anulare.slice(0, 10))}
              </Row>
            )}
          </dl>
        </div>
        <div className="rounded-lg border border-gray-200 bg-white p-4 shadow-sm">
          <h2 className="mb-2 font-semibold">Suma</h2>
          <p className="text-3xl font-bold tabular-nums" data-testid="receipt-amount">
            {formatMoney(r.suma, r.moneda)}
          </p>
          {list.length > 0 ? (
            <div className="mt-4">
              <h3 className="mb-1 text-sm font-semibold text-gray-600">Facturi aferente</h3>
              <ul className="space-y-1 text-sm">
                {list.map((a) => (
                  <li key={a.id} className="flex justify-between">
                    <Link to={`/factura/${a.factura_id}`} className="text-blue-700 hover:underline">
                      {a.factura_serie !== null ? `${a.factura_serie}-${a.factura_numar}` : `Factura #${a.factura_id}`}
                    </Link>
                    <span className="tabular-nums">{formatMoney(a.suma_alocata, r.moneda)}</span>
                  </li>
                ))}
              </ul>
            </div>
          ) : (
            r.factura_serie !== null &&
            r.factura_numar !== null && (
              <div className="mt-4">
                <h3 className="mb-1 text-sm font-semibold text-gray-600">Factura aferenta</h3>
                <Link to={`/factura/${r.factura_id}`} className="text-sm text-blue-700 hover:underline">
                  {`${r.factura_serie}-${r.factura_numar}`}
                </Link>
              </div>
            )
          )}
        </div>
      </div>

      {reasonDialog.dialog}
      {preview.url && <PdfPreviewModal url={preview.url} onClose={preview.close} />}
    </section>
  );
}
