import { useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from '../../api/invoke';
import {
  useAnuleazaChitanta,
  useCreateChitanta,
  useDeleteChitanta,
  useReactiveazaChitanta,
  useUpdateChitanta,
} from '../../api/mutations';
import { useFacturiNeplatite, useReceiptPages, useReceiptSeries } from '../../api/queries';
import type { Chitanta } from '../../api/types';
import { PdfPreviewModal, usePdfPreview } from '../../pdf/PdfPreview';
import { issuerOf } from '../../pdf/issuer';
import { buildReceiptPdf, saveReceiptPdf } from '../../pdf/receiptPdf';
import { confirmAction } from '../../lib/confirm';
import { useReasonDialog } from '../../lib/ReasonDialog';
import { usePagedRows } from '../../lib/virtualRows';
import { useAppStore } from '../../shell/store';
import {
  allocationRefusal,
  allocationRows,
  allocationsToSend,
  reprezentandOf,
  spreadAmount,
  unpaidQuery,
  type AllocationRow,
} from './allocation';
import { Notice, primaryButton } from './parts';
import { ReceiptForm } from './ReceiptForm';
import { ReceiptsTable } from './ReceiptsTable';
import {
  anyReceiptFilter,
  checkReceiptForm,
  emptyReceiptForm,
  formFromReceipt,
  noReceiptFilters,
  receiptCreateData,
  receiptPaymentModes,
  receiptUpdateData,
  type ReceiptFilters,
} from './receiptRules';
import { NoActiveCompany } from '../../shell/NoActiveCompany';
import { listCount } from '../../lib/plural';
import { controlClass } from '../../lib/controls';

export function ReceiptsPage() {
  const company = useAppStore((s) => s.activeCompany);
  const firmaId = company?.id;
  const series = useReceiptSeries(firmaId);
  const createReceipt = useCreateChitanta();
  const updateReceipt = useUpdateChitanta();
  const cancelReceipt = useAnuleazaChitanta();
  const reactivateReceipt = useReactiveazaChitanta();
  const deleteReceipt = useDeleteChitanta();
  const preview = usePdfPreview();
  const reasonDialog = useReasonDialog();

  const [formOpen, setFormOpen] = useState(false);
  const [editingId, setEditingId] = useState<number | null>(null);
  const [form, setForm] = useState(() => emptyReceiptForm([]));
  const [rows, setRows] = useState<AllocationRow[]>([]);
  const [filters, setFilters] = useState<ReceiptFilters>(noReceiptFilters);
  const [error, setError] = useState('');
  const [success, setSuccess] = useState('');

  // Another company's payment form must not go on: its invoices and series belong to the company left.
  useEffect(() => {
    setFormOpen(false);
    setEditingId(null);
    setRows([]);
    // What was said of the company left is not said of this one.
    setError('');
    setSuccess('');
  }, [firmaId]);

  // The form asks the core for the unpaid invoices it can show: the payer's in the payment's currency (or, while no
  // payer is named, the oldest, whose first customer an amount typed picks), never the company's whole list. They are
  // read again after every change of a receipt or an invoice, also one made while the form is open (a receipt
  // cancelled in the table below it): the form's rows follow, keeping what was allocated. An amount the form spread
  // by itself is spread again over the rows that come, which may be the payer's first ones.
  // One question at a time: a payer's name typed key by key asks only for the text typed last once the core has
  // answered, instead of queuing a search per key in the core, where the payer suggestions would wait behind them.
  const unpaidTyped = unpaidQuery(form.platitor, form.cuiPlatitor, { moneda: form.moneda, partnerId: form.partenerId });
  const [unpaidAsked, setUnpaidAsked] = useState(unpaidTyped);
  const unpaid = useFacturiNeplatite(firmaId, unpaidAsked, formOpen && editingId === null);
  if (!unpaid.isFetching && JSON.stringify(unpaidAsked) !== JSON.stringify(unpaidTyped)) setUnpaidAsked(unpaidTyped);
  const formNow = useRef(form);
  formNow.current = form;
  const rowsNow = useRef(rows);
  rowsNow.current = rows;
  const spreadByForm = useRef(false);
  useEffect(() => {
    if (!(formOpen && editingId === null && unpaid.data)) return;
    const merged = allocationRows(unpaid.data.rows, rowsNow.current);
    const f = formNow.current;
    if (!spreadByForm.current || f.platitor.trim() === '') {
      setRows(merged);
      return;
    }
    const scope = { moneda: f.moneda, partnerId: f.partenerId };
    const spread = spreadAmount(merged, f.suma, f.platitor, f.cuiPlatitor, scope);
    setRows(spread.rows);
    setForm((cur) =>
      cur.reprezentandTyped
        ? cur
        : { ...cur, reprezentand: reprezentandOf(spread.rows, f.platitor, f.cuiPlatitor, scope) },
    );
  }, [unpaid.data, formOpen, editingId]);

  // The core filters and searches the years of receipts; the screen asks only for the rows in its box.
  const box = useRef<HTMLDivElement>(null);
  const query = useMemo(
    () => ({ search: filters.search, status: filters.status, mod_plata: filters.mode }),
    [filters.search, filters.status, filters.mode],
  );
  const {
    view,
    pages: receipts,
    matching,
  } = usePagedRows(box, { estimate: 41, resetKey: JSON.stringify(query) }, (start, end) =>
    useReceiptPages(firmaId, query, start, end),
  );

  if (!company) {
    return (
      <section data-screen="ReceiptsPage" className="py-16 text-center text-gray-600">
        <NoActiveCompany>Selectează o firmă din meniul de sus pentru a gestiona încasările.</NoActiveCompany>
      </section>
    );
  }

  const isNew = editingId === null;

  const reset = () => {
    spreadByForm.current = false;
    setForm(emptyReceiptForm(series.data ?? []));
    setRows([]);
    setEditingId(null);
  };

  const onNew = () => {
    if (formOpen && isNew) {
      reset();
      setFormOpen(false);
      return;
    }
    reset();
    setFormOpen(true);
  };

  const onExit = () => {
    reset();
    setFormOpen(false);
  };

  const onEdit = (r: Chitanta) => {
    setForm(formFromReceipt(r));
    setRows([]);
    setEditingId(r.id);
    setFormOpen(true);
    setError('');
    setSuccess('');
  };

  const onSave = async () => {
    const problem =
      checkReceiptForm(form, isNew, 'Suma trebuie să fie un număr pozitiv.') ??
      (isNew
        ? allocationRefusal(rows, form.platitor, form.cuiPlatitor, { moneda: form.moneda, partnerId: form.partenerId })
        : null);
    if (problem !== null) {
      setError(problem);
      return;
    }
    setError('');
    try {
      if (isNew) {
        const alocari = allocationsToSend(rows, form.platitor, form.cuiPlatitor, {
          moneda: form.moneda,
          partnerId: form.partenerId,
        });
        await createReceipt.mutateAsync(receiptCreateData(company.id, form, alocari));
        setSuccess('Încasare înregistrată cu succes.');
      } else {
        await updateReceipt.mutateAsync({ id: editingId, data: receiptUpdateData(form) });
        setSuccess('Încasare actualizată.');
      }
      reset();
      setFormOpen(false);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const onCancel = async (r: Chitanta) => {
    const motiv = await reasonDialog.ask({ title: 'Anulare chitanță', label: 'Motiv anulare *', multiline: true });
    // The reason is required: a blank one cancels nothing.
    if (motiv === null || motiv.trim() === '') return;
    try {
      await cancelReceipt.mutateAsync({ id: r.id, motiv });
      setSuccess('Chitanță anulată.');
    } catch (e) {
      setError(errorText(e));
    }
  };

  const onReactivate = async (r: Chitanta) => {
    try {
      await reactivateReceipt.mutateAsync(r.id);
      setSuccess('Chitanță reactivată.');
    } catch (e) {
      setError(errorText(e));
    }
  };

  const onDelete = async (r: Chitanta) => {
    if (!(await confirmAction('Ești sigur că vrei să ștergi această chitanță?', 'Confirmare ștergere'))) return;
    try {
      await deleteReceipt.mutateAsync(r.id);
    } catch (e) {
      // A refused delete would otherwise leave the row in place without a word.
      setError(errorText(e));
    }
  };

  const onPreview = async (r: Chitanta) => {
    try {
      await preview.show(buildReceiptPdf(r, await issuerOf(r.firma_id)));
    } catch (e) {
      setError(`Eroare generare PDF: ${errorText(e)}`);
    }
  };

  const onDownload = async (r: Chitanta) => {
    try {
      await saveReceiptPdf(r, await issuerOf(r.firma_id));
    } catch {
      // A failed save is not reported on this screen.
    }
  };

  const setFilter = <K extends keyof ReceiptFilters>(key: K, value: ReceiptFilters[K]) =>
    setFilters((f) => ({ ...f, [key]: value }));

  return (
    <section data-screen="ReceiptsPage" className="space-y-4">
      <div className="flex items-start justify-between">
        <div>
          <h1 className="text-2xl font-bold">Încasări</h1>
          <p className="text-sm text-gray-600">{`${company.denumire} — ${listCount(receipts.countAll ?? 0, matching, anyReceiptFilter(filters), 'chitanță', 'chitanțe')}`}</p>
        </div>
        <button type="button" onClick={onNew} className={primaryButton}>
          + Înregistrare încasare
        </button>
      </div>

      {error !== '' && <Notice notice={{ kind: 'error', text: error }} onClose={() => setError('')} closeLabel="X" />}
      {success !== '' && (
        <Notice notice={{ kind: 'success', text: success }} onClose={() => setSuccess('')} closeLabel="X" />
      )}

      {formOpen && (
        <ReceiptForm
          form={form}
          setForm={setForm}
          rows={rows}
          setRows={setRows}
          isNew={isNew}
          series={series.data ?? []}
          firmaId={company.id}
          saving={createReceipt.isPending || updateReceipt.isPending}
          onSave={onSave}
          onExit={onExit}
          onSpread={(byForm) => (spreadByForm.current = byForm)}
        />
      )}

      <div className="flex flex-wrap gap-2">
        <input
          type="text"
          aria-label="Caută"
          placeholder="Caută după plătitor, serie-număr..."
          value={filters.search}
          onChange={(e) => setFilter('search', e.target.value)}
          className="min-w-[16rem] flex-1 rounded border border-gray-300 px-3 py-2 text-sm"
        />
        <select
          aria-label="Status"
          value={filters.status}
          onChange={(e) => setFilter('status', e.target.value as ReceiptFilters['status'])}
          className={controlClass}
        >
          <option value="toate">Toate statusurile</option>
          <option value="activa">Active</option>
          <option value="anulata">Anulate</option>
        </select>
        <select
          aria-label="Mod plată"
          value={filters.mode}
          onChange={(e) => setFilter('mode', e.target.value)}
          className={controlClass}
        >
          <option value="">Toate modurile de plată</option>
          {receiptPaymentModes.map((m) => (
            <option key={m.value} value={m.value}>
              {m.label}
            </option>
          ))}
        </select>
      </div>

      <ReceiptsTable
        box={box}
        view={view}
        loading={receipts.isLoading}
        count={matching}
        rowAt={receipts.rowAt}
        filtered={anyReceiptFilter(filters)}
        actions={{ onPreview, onDownload, onEdit, onCancel, onReactivate, onDelete }}
      />

      {reasonDialog.dialog}
      {preview.url && <PdfPreviewModal url={preview.url} onClose={preview.close} />}
    </section>
  );
}
