import { useEffect, useRef, useState } from 'react';
import { Link } from 'react-router-dom';
import { errorText } from '../../api/invoke';
import {
  useAnuleazaChitanta,
  useCreateChitanta,
  useDeleteChitanta,
  useReactiveazaChitanta,
  useUpdateChitanta,
} from '../../api/mutations';
import { useChitante, useFacturiNeplatite, usePartners, useReceiptSeries } from '../../api/queries';
import type { Chitanta } from '../../api/types';
import { PdfPreviewModal, usePdfPreview } from '../../documents/PdfPreview';
import { issuerOf } from '../../documents/issuer';
import { buildReceiptPdf, saveReceiptPdf } from '../../documents/receiptPdf';
import { confirmAction } from '../../lib/confirm';
import { formatDateRo } from '../../lib/dates';
import { formatMoney } from '../../lib/money';
import { useReasonDialog } from '../../lib/ReasonDialog';
import { useAppStore } from '../../shell/store';
import { allocationRows, allocationsToSend, type AllocationRow } from './allocation';
import { Notice, primaryButton, smallButton } from './parts';
import { ReceiptForm } from './ReceiptForm';
import {
  BANK_SERIES,
  anyReceiptFilter,
  checkReceiptForm,
  emptyReceiptForm,
  filterReceipts,
  formFromReceipt,
  modeLabel,
  noReceiptFilters,
  receiptCreateData,
  receiptPaymentModes,
  receiptUpdateData,
  type ReceiptFilters,
} from './receiptRules';

/** The small menu of a receipt's row; a click outside closes it. */
function RowMenu({
  receipt,
  onClose,
  onDownload,
  onEdit,
  onCancel,
  onReactivate,
  onDelete,
}: {
  receipt: Chitanta;
  onClose: () => void;
  onDownload: () => void;
  onEdit: () => void;
  onCancel: () => void;
  onReactivate: () => void;
  onDelete: () => void;
}) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const closeOutside = (event: MouseEvent) => {
      const target = event.target as Element | null;
      // The menu's own button toggles it itself.
      if (box.current?.contains(target) || target?.closest?.(`[data-menu-button="${receipt.id}"]`)) return;
      onClose();
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [onClose, receipt.id]);

  const item = (label: string, action: () => void, tone = 'text-gray-700') => (
    <button
      type="button"
      role="menuitem"
      onClick={() => {
        onClose();
        action();
      }}
      className={`block w-full px-3 py-1.5 text-left text-sm hover:bg-gray-50 ${tone}`}
    >
      {label}
    </button>
  );

  return (
    <div
      ref={box}
      role="menu"
      className="absolute right-0 z-30 mt-1 w-40 rounded border border-gray-200 bg-white py-1 shadow-lg"
    >
      {item('Descarcă PDF', onDownload)}
      {receipt.status === 'activa' ? (
        <>
          {item('Editare', onEdit)}
          {item('Anulează', onCancel, 'text-amber-700')}
        </>
      ) : (
        item('Reactivează', onReactivate, 'text-green-700')
      )}
      {item('Șterge', onDelete, 'text-red-700')}
    </div>
  );
}

export function ReceiptsPage() {
  const company = useAppStore((s) => s.activeCompany);
  const firmaId = company?.id;
  const receipts = useChitante(firmaId);
  const series = useReceiptSeries(firmaId);
  const unpaid = useFacturiNeplatite(firmaId);
  const partners = usePartners(firmaId);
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
  const [menuId, setMenuId] = useState<number | null>(null);

  if (!company) {
    return (
      <section data-screen="ReceiptsPage" className="py-16 text-center text-gray-600">
        Selectează o firmă din meniul de sus pentru a gestiona încasările.
      </section>
    );
  }

  const all = receipts.data ?? [];
  const shown = filterReceipts(all, filters);
  const isNew = editingId === null;

  const reset = () => {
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
    setRows(allocationRows(unpaid.data ?? []));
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
    const problem = checkReceiptForm(form, isNew, 'Suma trebuie să fie un număr pozitiv.');
    if (problem !== null) {
      setError(problem);
      return;
    }
    setError('');
    try {
      if (isNew) {
        const alocari = allocationsToSend(rows, form.platitor, form.cuiPlatitor);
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
    const motiv = await reasonDialog.ask({
      title: 'Anulare chitanță',
      label: 'Motiv anulare *',
      confirmLabel: 'Confirmă anulare',
    });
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
    <section data-screen="ReceiptsPage" className="mx-auto max-w-6xl space-y-4">
      <div className="flex items-start justify-between">
        <div>
          <h1 className="text-2xl font-bold">Încasări</h1>
          <p className="text-sm text-gray-600">{`${company.denumire} — ${all.length} chitanțe`}</p>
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
          partners={partners.data ?? []}
          saving={createReceipt.isPending || updateReceipt.isPending}
          onSave={onSave}
          onExit={onExit}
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
          className="rounded border border-gray-300 px-2 py-2 text-sm"
        >
          <option value="toate">Toate statusurile</option>
          <option value="activa">Active</option>
          <option value="anulata">Anulate</option>
        </select>
        <select
          aria-label="Mod plată"
          value={filters.mode}
          onChange={(e) => setFilter('mode', e.target.value)}
          className="rounded border border-gray-300 px-2 py-2 text-sm"
        >
          <option value="">Toate modurile de plată</option>
          {receiptPaymentModes.map((m) => (
            <option key={m.value} value={m.value}>
              {m.label}
            </option>
          ))}
        </select>
      </div>

      <div className="overflow-x-auto rounded-lg border border-gray-200 bg-white shadow-sm">
        <table className="w-full text-left text-sm" data-testid="chitante-table">
          <thead className="border-b border-gray-200 bg-gray-50 text-xs uppercase text-gray-500">
            <tr>
              <th className="px-3 py-2">Serie-Nr</th>
              <th className="px-3 py-2">Dată</th>
              <th className="px-3 py-2">Plătitor</th>
              <th className="px-3 py-2 text-right">Sumă</th>
              <th className="px-3 py-2">Mod plată</th>
              <th className="px-3 py-2">Nr. doc</th>
              <th className="px-3 py-2">Status</th>
              <th className="px-3 py-2">Acțiuni</th>
            </tr>
          </thead>
          <tbody>
            {receipts.isLoading ? (
              <tr>
                <td colSpan={8} className="px-3 py-4 text-center text-gray-500">
                  Se încarcă...
                </td>
              </tr>
            ) : shown.length === 0 ? (
              <tr>
                <td colSpan={8} className="px-3 py-4 text-center text-gray-500">
                  {anyReceiptFilter(filters)
                    ? 'Nicio chitanță găsită pentru filtrele curente.'
                    : 'Nu există chitanțe. Emite prima chitanță.'}
                </td>
              </tr>
            ) : (
              shown.map((r) => {
                const bank = r.serie === BANK_SERIES;
                const to = `/incasari/${r.id}`;
                const cancelled = r.status === 'anulata';
                return (
                  <tr
                    key={r.id}
                    data-receipt={bank ? `BANCA #${r.numar}` : `${r.serie}-${r.numar}`}
                    className={`border-b border-gray-100 ${cancelled ? 'bg-red-50' : ''}`}
                  >
                    <td className="px-3 py-2 font-medium">
                      <Link to={to} className="text-blue-700 hover:underline">
                        {bank ? `BANCA #${r.numar}` : `${r.serie}-${r.numar}`}
                      </Link>
                      {r.factura_serie !== null && (
                        <span
                          className="ml-1 text-xs text-gray-400"
                          title={`Factura ${r.factura_serie}-${r.factura_numar}`}
                        >
                          (F)
                        </span>
                      )}
                    </td>
                    <td className="px-3 py-2">
                      <Link to={to}>{formatDateRo(r.data_emitere)}</Link>
                    </td>
                    <td className="px-3 py-2">
                      <Link to={to}>{r.platitor}</Link>
                      {r.cui_platitor && <div className="text-xs text-gray-500">{r.cui_platitor}</div>}
                    </td>
                    <td className="px-3 py-2 text-right tabular-nums">{formatMoney(r.suma, r.moneda)}</td>
                    <td className="px-3 py-2">
                      {modeLabel(r.mod_plata)}
                      {bank && (
                        <span className="ml-1 rounded-full bg-indigo-100 px-2 py-0.5 text-xs text-indigo-800">
                          Bancă
                        </span>
                      )}
                    </td>
                    <td className="px-3 py-2">
                      {r.numar_document}
                      {r.data_document && <div className="text-xs text-gray-500">{formatDateRo(r.data_document)}</div>}
                    </td>
                    <td className="px-3 py-2">
                      {cancelled ? (
                        <span
                          title={r.motiv_anulare ?? ''}
                          className="rounded-full bg-red-100 px-2 py-0.5 text-xs font-medium text-red-800"
                        >
                          Anulată
                        </span>
                      ) : (
                        <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800">
                          Activă
                        </span>
                      )}
                    </td>
                    <td className="px-3 py-2">
                      <div className="relative flex gap-1">
                        <button
                          type="button"
                          title="Vizualizează PDF"
                          onClick={() => onPreview(r)}
                          className={smallButton}
                        >
                          PDF
                        </button>
                        <button
                          type="button"
                          title="Mai multe acțiuni"
                          aria-label="Mai multe acțiuni"
                          data-menu-button={r.id}
                          onClick={() => setMenuId((m) => (m === r.id ? null : r.id))}
                          className={smallButton}
                        >
                          ⋮
                        </button>
                        {menuId === r.id && (
                          <RowMenu
                            receipt={r}
                            onClose={() => setMenuId(null)}
                            onDownload={() => onDownload(r)}
                            onEdit={() => onEdit(r)}
                            onCancel={() => onCancel(r)}
                            onReactivate={() => onReactivate(r)}
                            onDelete={() => onDelete(r)}
                          />
                        )}
                      </div>
                    </td>
                  </tr>
                );
              })
            )}
          </tbody>
        </table>
      </div>

      {reasonDialog.dialog}
      {preview.url && <PdfPreviewModal url={preview.url} onClose={preview.close} />}
    </section>
  );
}
