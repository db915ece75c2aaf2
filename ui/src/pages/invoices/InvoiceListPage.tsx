import { useCallback, useMemo, useRef, useState } from 'react';
import { Link } from 'react-router-dom';
import { errorText } from '../../api/invoke';
import { INVOICE_STILL_USED, refusalText } from '../../lib/refusals';
import {
  useCancelInvoice,
  useCheckStatus,
  useCreateChitanta,
  useDeleteInvoice,
  useGenerateXml,
  useStornoInvoice,
  useUploadXml,
  useValidateXml,
} from '../../api/mutations';
import { useInvoicePages, useReceiptSeries } from '../../api/queries';
import type { Invoice, Serie } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { confirmInvoiceDeletion } from './confirmDeletion';
import { useReasonDialog } from '../../lib/ReasonDialog';
import { useAppStore } from '../../shell/store';
import { useVirtualRows } from '../../lib/virtualRows';
import { useCompanySwitch } from '../../lib/companySwitch';
import { useUnsavedChanges } from '../../lib/unsavedChanges';
import { useRowLinks } from '../../lib/rowLinks';
import { InvoiceRow, LIST_COLUMNS } from './InvoiceRow';
import {
  emptyReceiptForm,
  filtersChanged,
  initialFilters,
  initialSort,
  listQuery,
  invoiceStatusFilterOptions,
  nextSort,
  receiptCheck,
  receiptFormFor,
  receiptRequest,
  type ListFilters,
  type MenuAction,
  type ReceiptForm,
  type SortKey,
  type SortState,
  type StatusFilter,
} from './listRules';
import { ADD_COMPANY_STATE } from '../../shell/NoActiveCompany';
import { listCount } from '../../lib/plural';
import { validationText } from '../../lib/validationText';
import { NOT_SENT, sendOnce, uploadInMode, uploadNotice } from '../../lib/uploadGuard';
import { DateField } from '../../lib/DateField';
import { primaryButton, secondaryButton } from '../../lib/controls';

interface Message {
  kind: 'info' | 'error';
  text: string;
}

const CLOSED_FORM = emptyReceiptForm();
const NO_SERIES: readonly Serie[] = [];

const COLUMNS: { label: string; sort?: SortKey; className?: string }[] = [
  { label: 'Serie/Nr', sort: 'numar' },
  { label: 'Dată', sort: 'data_emitere' },
  { label: 'Scadență', sort: 'data_scadenta' },
  { label: 'Client' },
  { label: 'Total', sort: 'total', className: 'text-right' },
  { label: 'Status SPV' },
  { label: 'Încasată' },
  { label: 'Acțiuni', className: 'text-right' },
];

export function InvoiceListPage() {
  const company = useAppStore((s) => s.activeCompany);
  const receiptSeries = useReceiptSeries(company?.id);
  const deleteInvoice = useDeleteInvoice();
  const generateXml = useGenerateXml();
  const validateXml = useValidateXml();
  const uploadXml = useUploadXml();
  const checkStatus = useCheckStatus();
  const stornoInvoice = useStornoInvoice();
  const cancelInvoice = useCancelInvoice();
  const createReceipt = useCreateChitanta();
  const reason = useReasonDialog();

  const [filters, setFilters] = useState<ListFilters>(initialFilters);
  const [sort, setSort] = useState<SortState>(initialSort);
  const [message, setMessage] = useState<Message | null>(null);
  const [receiptFor, setReceiptFor] = useState<number | null>(null);
  const [form, setForm] = useState<ReceiptForm>(() => emptyReceiptForm());
  // Held by the page, not by the form's row: the list draws only the rows in view, and a form scrolled out of it
  // still holds what was typed.
  const unsaved = useUnsavedChanges();
  const closeForm = () => {
    unsaved.saved();
    setReceiptFor(null);
    setReceiptIndex(null);
    setForm(emptyReceiptForm());
  };
  // The header asked before the switch: the form was begun for an invoice of the company left.
  useCompanySwitch(closeForm);

  // The core filters, sorts and counts the whole list; the page asks only for the rows in the table's box.
  const query = useMemo(() => listQuery(filters, sort), [filters, sort]);
  const box = useRef<HTMLDivElement>(null);
  const rowLinks = useRowLinks();
  const [receiptIndex, setReceiptIndex] = useState<number | null>(null);
  const [formHeight, setFormHeight] = useState(0);
  const [count, setCount] = useState(0);
  const rows = useVirtualRows(box, {
    count,
    estimate: 41,
    resetKey: query,
    extra: receiptFor !== null && receiptIndex !== null ? { index: receiptIndex, height: formHeight } : null,
  });
  const formRowRef = useCallback((el: HTMLTableRowElement | null) => {
    if (el) setFormHeight(el.getBoundingClientRect().height);
  }, []);
  const pages = useInvoicePages(company?.id, query, rows.start, rows.end);
  const matching = pages.countMatching ?? 0;
  // Taken in the same drawing as the answer that brings it, not in another one after the answer is on the screen.
  if (matching !== count) setCount(matching);
  // The rows' callbacks stay the same from one drawing to the next, so a row whose invoice did not change is not drawn
  // again; they call the page's latest handlers.
  const handlers = useRef<{
    act: (action: MenuAction, inv: Invoice, index: number) => Promise<void>;
    save: (inv: Invoice) => Promise<void>;
    close: () => void;
  } | null>(null);
  const onRowAction = useCallback(
    (action: MenuAction, inv: Invoice, index: number) => void handlers.current?.act(action, inv, index),
    [],
  );
  const onRowSave = useCallback((inv: Invoice) => void handlers.current?.save(inv), []);
  const onRowClose = useCallback(() => handlers.current?.close(), []);

  if (!company) {
    return (
      <section data-screen="InvoiceListPage" className="py-16 text-center text-gray-600">
        <p>Selectează o firmă din header pentru a începe.</p>
        <Link to="/setari" state={ADD_COMPANY_STATE} className="mt-2 inline-block text-blue-600 hover:underline">
          Adaugă o firmă nouă
        </Link>
      </section>
    );
  }

  const info = (text: string) => setMessage({ kind: 'info', text });
  const fail = (prefix: string, e: unknown) => setMessage({ kind: 'error', text: prefix + refusalText(e) });

  const act = async (action: MenuAction, inv: Invoice, index: number) => {
    switch (action) {
      case 'view':
      case 'edit':
        return;
      case 'generate':
        try {
          info(`XML generat: ${await generateXml.mutateAsync(inv.id)}`);
        } catch (e) {
          fail('Eroare generare XML: ', e);
        }
        return;
      case 'validate':
        try {
          const result = await validateXml.mutateAsync(inv.xml_path ?? '');
          info(result.valid ? 'XML valid!' : `Invalid: ${validationText(result.message)}`);
        } catch (e) {
          fail('Eroare validare: ', e);
        }
        return;
      case 'upload': {
        const modTest = Boolean(company.mod_test);
        await sendOnce(
          inv,
          async (confirmed) => {
            try {
              const said = uploadNotice(
                await uploadInMode(uploadXml.mutateAsync, inv, modTest, confirmed),
                'Încărcat cu succes! Index: ',
              );
              setMessage({ kind: said.error ? 'error' : 'info', text: said.text });
            } catch (e) {
              fail('Eroare upload ANAF: ', e);
            }
          },
          () => info(NOT_SENT),
        );
        return;
      }
      case 'status':
        try {
          const result = await checkStatus.mutateAsync({
            indexIncarcare: inv.index_incarcare ?? '',
            firmaId: company.id,
          });
          info(`Stare: ${result.execution_status}`);
        } catch (e) {
          fail('Eroare verificare stare: ', e);
        }
        return;
      case 'receipt':
        if (receiptFor === inv.id) {
          await unsaved.leave(closeForm);
        } else {
          // The form moves to another invoice: what was typed for the first one would go.
          await unsaved.leave(() => {
            setReceiptFor(inv.id);
            setReceiptIndex(index);
            setForm(receiptFormFor(inv, receiptSeries.data ?? []));
          });
        }
        return;
      case 'cancel': {
        const motiv = await reason.ask({ title: 'Motivul anulării facturii:' });
        // As on the detail screen: a reason of spaces is no reason.
        if (motiv === null || motiv.trim() === '') return;
        try {
          await cancelInvoice.mutateAsync({ id: inv.id, motiv });
          info('Factura a fost anulată.');
        } catch (e) {
          fail('Eroare anulare: ', e);
        }
        return;
      }
      case 'storno': {
        const sure = await confirmAction(
          'Ești sigur că vrei să stornezi această factură? Aceasta va crea o factură de stornare.',
          'Confirmare stornare',
        );
        if (!sure) return;
        try {
          const storno = await stornoInvoice.mutateAsync(inv.id);
          info(`Factură stornată. Storno: ${storno.seria}${storno.numar}`);
        } catch (e) {
          fail('Eroare stornare: ', e);
        }
        return;
      }
      case 'delete': {
        try {
          if (!(await confirmInvoiceDeletion(inv))) return;
          await deleteInvoice.mutateAsync(inv.id);
          info('Factura a fost ștearsă.');
          if (receiptFor === inv.id) closeForm();
        } catch (e) {
          fail('Eroare ștergere: ', refusalText(e, { stillUsed: INVOICE_STILL_USED }));
        }
        return;
      }
    }
  };

  const saveReceipt = async (inv: Invoice) => {
    const problem = receiptCheck(form);
    if (problem) {
      setMessage({ kind: 'error', text: problem });
      return;
    }
    try {
      await createReceipt.mutateAsync(receiptRequest(company.id, inv, form));
      info(`Chitanță emisă pentru factura ${inv.seria}${inv.numar}.`);
      closeForm();
    } catch (e) {
      fail('Eroare emitere chitanță: ', e);
    }
  };

  handlers.current = { act, save: saveReceipt, close: () => void unsaved.leave(closeForm) };

  const setFilter = <K extends keyof ListFilters>(key: K, value: ListFilters[K]) =>
    setFilters((f) => ({ ...f, [key]: value }));
  const fieldClass = 'w-full rounded border border-gray-300 px-3 py-1.5 text-sm';
  const labelClass = 'mb-1 block text-xs font-medium text-gray-600';

  return (
    <section data-screen="InvoiceListPage" className="space-y-4">
      <div className="flex items-start justify-between">
        <div>
          <h1 className="text-2xl font-bold">Facturi emise</h1>
          <p
            className="text-sm text-gray-600"
            data-testid="invoice-count"
          >{`${company.denumire} — ${listCount(pages.countAll ?? 0, matching, filtersChanged(filters), 'factură', 'facturi')}`}</p>
        </div>
        <Link to="/factura/noua" className={primaryButton}>
          + Factură nouă
        </Link>
      </div>

      {message && (
        <div
          role={message.kind === 'error' ? 'alert' : 'status'}
          data-kind={message.kind}
          className={`flex items-start justify-between rounded border px-4 py-2 text-sm ${
            message.kind === 'error'
              ? 'border-red-300 bg-red-50 text-red-800'
              : 'border-blue-300 bg-blue-50 text-blue-800'
          }`}
        >
          <span data-message className="break-all">
            {message.text}
          </span>
          <button type="button" onClick={() => setMessage(null)} className="ml-4 font-bold">
            X
          </button>
        </div>
      )}

      <div className="grid grid-cols-1 items-end gap-3 rounded-lg border border-gray-200 bg-white p-3 shadow-sm md:grid-cols-5">
        <div className="md:col-span-2">
          <label htmlFor="facturi-cautare" className={labelClass}>
            Căutare
          </label>
          <input
            id="facturi-cautare"
            placeholder="Serie, nr, client..."
            value={filters.search}
            onChange={(e) => setFilter('search', e.target.value)}
            className={fieldClass}
          />
        </div>
        <div>
          <label htmlFor="facturi-status" className={labelClass}>
            Status SPV
          </label>
          <select
            id="facturi-status"
            value={filters.status}
            onChange={(e) => setFilter('status', e.target.value as StatusFilter)}
            className={fieldClass}
          >
            {invoiceStatusFilterOptions.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
        </div>
        <div>
          <label htmlFor="facturi-de-la" className={labelClass}>
            De la
          </label>
          <DateField
            id="facturi-de-la"
            label="De la"
            value={filters.from}
            onChange={(v) => setFilter('from', v)}
            className={fieldClass}
          />
        </div>
        <div>
          <label htmlFor="facturi-pana-la" className={labelClass}>
            Până la
          </label>
          <DateField
            id="facturi-pana-la"
            label="Până la"
            value={filters.to}
            onChange={(v) => setFilter('to', v)}
            className={fieldClass}
          />
        </div>
        {/* Its place is kept while it is hidden: the first letter of a search would otherwise move the whole list
            down, and the window paints all of it again. */}
        <button
          type="button"
          onClick={() => setFilters(initialFilters)}
          disabled={!filtersChanged(filters)}
          style={filtersChanged(filters) ? undefined : { visibility: 'hidden' }}
          className={`${secondaryButton} md:col-start-5`}
        >
          Resetează filtre
        </button>
      </div>

      {pages.isLoading ? (
        <p className="py-8 text-center text-gray-500">Se încarcă facturile...</p>
      ) : (pages.countAll ?? 0) === 0 ? (
        <div className="py-8 text-center text-gray-500">
          <p>Nu există facturi.</p>
          <p className="text-sm">Creează una nouă din meniul de mai sus.</p>
        </div>
      ) : matching === 0 ? (
        <p className="py-8 text-center text-gray-500">Nicio factură găsită pentru filtrele curente.</p>
      ) : null}
      <div
        ref={box}
        data-testid="invoice-scroll"
        hidden={pages.isLoading || matching === 0}
        style={{ maxHeight: 'max(16rem, calc(100vh - 20rem))' }}
        className="overflow-auto rounded-lg border border-gray-200 bg-white shadow-sm"
      >
        <table className="w-full text-left text-sm" aria-rowcount={matching} onClick={rowLinks}>
          <thead className="sticky top-0 z-10 border-b border-gray-200 bg-gray-50 text-xs uppercase text-gray-500">
            <tr>
              {COLUMNS.map((c) => (
                <th key={c.label} className={`px-3 py-2 ${c.className ?? ''}`}>
                  {c.sort ? (
                    <button
                      type="button"
                      onClick={() => setSort((s) => nextSort(s, c.sort!))}
                      className="uppercase hover:text-gray-800"
                    >
                      {c.label}
                      {sort.key === c.sort ? (sort.direction === 'asc' ? ' ▲' : ' ▼') : ''}
                    </button>
                  ) : (
                    c.label
                  )}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.before > 0 && <tr aria-hidden="true" style={{ height: rows.before }} />}
            {Array.from({ length: rows.end - rows.start }, (_, k) => {
              const index = rows.start + k;
              const inv = pages.rowAt(index);
              if (!inv) {
                return (
                  <tr key={`loading-${index}`} style={{ height: rows.rowHeight }} className="border-b border-gray-100">
                    <td colSpan={LIST_COLUMNS} className="px-3 py-2 text-gray-300">
                      …
                    </td>
                  </tr>
                );
              }
              return (
                <InvoiceRow
                  key={inv.id}
                  invoice={inv}
                  index={index}
                  rowRef={rows.measureRow(index)}
                  formRowRef={formRowRef}
                  receiptFormOpen={receiptFor === inv.id}
                  // Only the open form's row follows what is typed in it.
                  form={receiptFor === inv.id ? form : CLOSED_FORM}
                  receiptSeries={receiptSeries.data ?? NO_SERIES}
                  receiptSaving={receiptFor === inv.id && createReceipt.isPending}
                  onAction={onRowAction}
                  onFormChange={setForm}
                  onFormInput={unsaved.onInput}
                  onFormClose={onRowClose}
                  onFormSave={onRowSave}
                />
              );
            })}
            {rows.after > 0 && <tr aria-hidden="true" style={{ height: rows.after }} />}
          </tbody>
        </table>
      </div>
      {reason.dialog}
    </section>
  );
}
