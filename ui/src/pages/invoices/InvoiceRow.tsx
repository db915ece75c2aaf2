import { DateField } from '../../lib/DateField';
import { NumberField } from '../../lib/NumberField';
import { memo, useCallback, useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { Link } from 'react-router-dom';
import type { Invoice, Serie } from '../../api/types';
import { formatDateRo } from '../../lib/dates';
import { formatMoney } from '../../lib/money';
import { RowMenu } from '../../lib/RowMenu';
import { RowLink } from '../../lib/rowLinks';
import { receiptPaymentModes } from '../../lib/options';
import { StatusBadge } from '../../lib/StatusBadge';
import {
  menuEntries,
  NEEDS_CLIENT_HINT,
  NEEDS_CLIENT_LABEL,
  receiptSeriesLabel,
  rowFlags,
  type MenuAction,
  type ReceiptForm,
} from './listRules';
import { UploadMark } from '../../lib/UploadMark';
import { isSending, SENDING_LABEL, useRefreshWhileSending, useSendingIds } from '../../lib/uploadGuard';
import { inputClass, primaryButton, secondaryButton } from '../../lib/controls';

export const LIST_COLUMNS = 8;

export interface InvoiceRowProps {
  invoice: Invoice;
  /** The row's place in the list, handed back with its actions. */
  index: number;
  receiptFormOpen: boolean;
  form: ReceiptForm;
  receiptSeries: readonly Serie[];
  receiptSaving: boolean;
  onAction: (action: MenuAction, invoice: Invoice, index: number) => void;
  onFormChange: (form: ReceiptForm) => void;
  /** Any typing or choosing in the receipt form (it counts as a change the user would lose). */
  onFormInput?: () => void;
  onFormClose: () => void;
  onFormSave: (invoice: Invoice) => void;
  /** Given the row's element (a virtualised list measures its height there). */
  rowRef?: (row: HTMLTableRowElement | null) => void;
  /** Given the receipt form's row while it is open. */
  formRowRef?: (row: HTMLTableRowElement | null) => void;
}

function Label({ tone, children }: { tone: 'red' | 'purple' | 'green' | 'yellow' | 'gray'; children: ReactNode }) {
  const tones = {
    red: 'bg-red-100 text-red-800',
    purple: 'bg-purple-100 text-purple-800',
    green: 'bg-green-100 text-green-800',
    yellow: 'bg-yellow-100 text-yellow-800',
    gray: 'bg-gray-100 text-gray-700',
  };
  return (
    <span data-tone={tone} className={`inline-flex rounded-full px-2 py-0.5 text-xs font-medium ${tones[tone]}`}>
      {children}
    </span>
  );
}

function PaidLabel({ invoice }: { invoice: Invoice }) {
  const flags = rowFlags(invoice);
  if (flags.reversed || flags.stornoDocument) return <Label tone="purple">Storno</Label>;
  if (flags.fullyPaid) return <Label tone="green">Încasată</Label>;
  if (flags.partlyPaid) return <Label tone="yellow">{`Parțial (${formatMoney(flags.paid, invoice.moneda)})`}</Label>;
  return <Label tone="gray">Neîncasată</Label>;
}

/**
 * One invoice of the list, with its receipt form under it while open. Drawn again only when its own props change: the
 * list draws itself again on every key of a search and every measure of its rows, and drawing each of its rows every
 * time held the window on each key.
 */
export const InvoiceRow = memo(function InvoiceRow(props: InvoiceRowProps) {
  const { invoice, index, onAction } = props;
  // A search's answer that moves the rows up or down gives each row another place: the row is drawn again for it,
  // its cells (and their links) only when the invoice changed.
  const place = useRef(index);
  useLayoutEffect(() => {
    place.current = index;
  });
  const onMenuAction = useCallback(
    (action: MenuAction, row: Invoice) => onAction(action, row, place.current),
    [onAction],
  );
  return (
    <>
      <tr
        ref={props.rowRef}
        data-testid={`invoice-row-${invoice.id}`}
        className="border-b border-gray-100 hover:bg-gray-50"
      >
        <InvoiceCells invoice={invoice} receiptFormOpen={props.receiptFormOpen} onAction={onMenuAction} />
      </tr>
      {props.receiptFormOpen && (
        <tr ref={props.formRowRef} className="border-b border-gray-200 bg-blue-50/40">
          <td colSpan={LIST_COLUMNS} className="px-4 py-3">
            <ReceiptFormPanel {...props} />
          </td>
        </tr>
      )}
    </>
  );
});

/** What a row's cells and its menu draw from. */
interface RowContent {
  invoice: Invoice;
  receiptFormOpen: boolean;
  onAction: (action: MenuAction, invoice: Invoice) => void;
}

const InvoiceCells = memo(function InvoiceCells({ invoice, receiptFormOpen, onAction }: RowContent) {
  const detail = `/factura/${invoice.id}`;
  const flags = rowFlags(invoice);
  return (
    <>
      <td className="px-3 py-2 font-medium">
        <RowLink to={detail} className="text-blue-700 hover:underline">{`${invoice.seria}${invoice.numar}`}</RowLink>
      </td>
      <td className="px-3 py-2">
        <RowLink to={detail} className="hover:underline">
          {formatDateRo(invoice.data_emitere)}
        </RowLink>
      </td>
      <td className="px-3 py-2">{formatDateRo(invoice.data_scadenta)}</td>
      <td
        className="max-w-[16rem] truncate px-3 py-2"
        title={flags.needsClient ? NEEDS_CLIENT_HINT : (invoice.partener_denumire ?? undefined)}
      >
        {flags.needsClient && flags.editable ? (
          <RowLink
            to={`/factura/${invoice.id}/editare`}
            data-testid="needs-client"
            className="font-medium text-amber-700 hover:underline"
          >
            {NEEDS_CLIENT_LABEL}
          </RowLink>
        ) : (
          <RowLink to={detail} className="hover:underline">
            {invoice.partener_denumire || '-'}
          </RowLink>
        )}
      </td>
      <td className="px-3 py-2 text-right whitespace-nowrap">{formatMoney(invoice.total, invoice.moneda)}</td>
      <td className="px-3 py-2">
        {flags.cancelled ? (
          <Label tone="red">Anulată</Label>
        ) : (
          <>
            <StatusBadge status={invoice.status_depunere} />
            <UploadMark invoice={invoice} />
          </>
        )}
      </td>
      <td className="px-3 py-2">
        <PaidLabel invoice={invoice} />
      </td>
      <td className="px-3 py-2 text-right">
        <InvoiceMenu invoice={invoice} receiptFormOpen={receiptFormOpen} onAction={onAction} />
      </td>
    </>
  );
});

function InvoiceMenu({ invoice, receiptFormOpen, onAction }: RowContent) {
  const sending = isSending(invoice, useSendingIds());
  useRefreshWhileSending(Boolean(invoice.incarcare_in_curs));
  return (
    <RowMenu label="Acțiuni">
      {(close) =>
        menuEntries(invoice, receiptFormOpen).map((entry) => (
          <div key={entry.action}>
            {entry.separated && <div className="my-1 border-t border-gray-100" />}
            {entry.action === 'view' || entry.action === 'edit' ? (
              <Link
                role="menuitem"
                to={entry.action === 'view' ? `/factura/${invoice.id}` : `/factura/${invoice.id}/editare`}
                onClick={close}
                className="block px-4 py-2 text-gray-700 hover:bg-gray-100"
              >
                {entry.label}
              </Link>
            ) : (
              <button
                type="button"
                role="menuitem"
                // One upload of an invoice at a time: while one is out, its entry waits.
                disabled={entry.action === 'upload' && sending}
                onClick={() => {
                  close();
                  onAction(entry.action, invoice);
                }}
                className={`block w-full px-4 py-2 text-left hover:bg-gray-100 disabled:text-gray-400 ${
                  entry.action === 'cancel' || entry.action === 'delete' ? 'text-red-600' : 'text-gray-700'
                }`}
              >
                {entry.action === 'upload' && sending ? SENDING_LABEL : entry.label}
              </button>
            )}
          </div>
        ))
      }
    </RowMenu>
  );
}

function ReceiptFormPanel({
  invoice,
  form,
  receiptSeries,
  receiptSaving,
  onFormChange,
  onFormInput,
  onFormClose,
  onFormSave,
}: InvoiceRowProps) {
  const set = <K extends keyof ReceiptForm>(key: K, value: ReceiptForm[K]) => onFormChange({ ...form, [key]: value });
  const id = (name: string) => `chitanta-${invoice.id}-${name}`;
  const labelClass = 'mb-1 block text-xs font-medium text-gray-600';
  const title = `${invoice.seria}${invoice.numar}`;
  // Keep the panel in view when it opens under a row near the bottom.
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => panel.current?.scrollIntoView?.({ block: 'nearest' }), []);

  return (
    <div ref={panel} data-testid="receipt-form" onInput={onFormInput} className="space-y-3">
      <div className="flex items-center justify-between">
        <h3 className="font-semibold text-gray-800">{`Emitere chitanță pentru ${title}`}</h3>
        <button type="button" aria-label="Închide" onClick={onFormClose} className="px-2 text-lg text-gray-500">
          ×
        </button>
      </div>
      <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
        <div>
          <label htmlFor={id('serie')} className={labelClass}>
            Serie chitanță *
          </label>
          <select
            id={id('serie')}
            value={form.serie_id ?? ''}
            onChange={(e) => set('serie_id', e.target.value === '' ? null : Number(e.target.value))}
            className={inputClass}
          >
            <option value="">-- Selectează seria --</option>
            {receiptSeries.map((s) => (
              <option key={s.id} value={s.id}>
                {receiptSeriesLabel(s)}
              </option>
            ))}
          </select>
          {receiptSeries.length === 0 && (
            <p className="mt-1 text-xs text-red-600">
              Nu există serii. Configurează în{' '}
              <Link to="/setari" className="underline">
                Setări
              </Link>
              .
            </p>
          )}
        </div>
        <div>
          <label htmlFor={id('suma')} className={labelClass}>
            {`Sumă (${invoice.moneda}) *`}
          </label>
          <NumberField
            id={id('suma')}
            label="Sumă"
            maxDecimals={2}
            value={form.suma}
            onChange={(text) => set('suma', text)}
            className={inputClass}
          />
        </div>
        <div>
          <label htmlFor={id('platitor')} className={labelClass}>
            Plătitor *
          </label>
          <input
            id={id('platitor')}
            value={form.platitor}
            onChange={(e) => set('platitor', e.target.value)}
            className={inputClass}
          />
        </div>
        <div>
          <label htmlFor={id('cui')} className={labelClass}>
            CUI plătitor
          </label>
          <input
            id={id('cui')}
            placeholder="Opțional"
            value={form.cui_platitor}
            onChange={(e) => set('cui_platitor', e.target.value)}
            className={inputClass}
          />
        </div>
        <div>
          <label htmlFor={id('mod')} className={labelClass}>
            Mod plată
          </label>
          <select
            id={id('mod')}
            value={form.mod_plata}
            onChange={(e) => set('mod_plata', e.target.value)}
            className={inputClass}
          >
            {receiptPaymentModes.map((m) => (
              <option key={m.value} value={m.value}>
                {m.label}
              </option>
            ))}
          </select>
        </div>
        <div>
          <label htmlFor={id('data')} className={labelClass}>
            Data
          </label>
          <DateField
            id={id('data')}
            value={form.data_emitere}
            onChange={(value) => set('data_emitere', value)}
            className={inputClass}
          />
        </div>
        <div className="col-span-2">
          <label htmlFor={id('reprezentand')} className={labelClass}>
            Reprezentând
          </label>
          <input
            id={id('reprezentand')}
            placeholder="Contravaloare servicii / marfă..."
            value={form.reprezentand}
            onChange={(e) => set('reprezentand', e.target.value)}
            className={inputClass}
          />
        </div>
      </div>
      <div className="flex gap-2">
        <button type="button" onClick={() => onFormSave(invoice)} disabled={receiptSaving} className={primaryButton}>
          {receiptSaving ? 'Se salvează...' : 'Emite chitanță'}
        </button>
        <button type="button" onClick={onFormClose} className={secondaryButton}>
          Ieșire
        </button>
      </div>
    </div>
  );
}
