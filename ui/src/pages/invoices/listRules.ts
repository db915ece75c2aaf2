import type { Chitanta, CreateChitanta, Invoice, InvoiceListQuery, Serie } from '../../api/types';
import { appliedDate, readDateField, todayIso } from '../../lib/dates';
import { formatNumberInput, readNumberField, typedNumber } from '../../lib/numbers';
import { formatMoney } from '../../lib/money';
import { round2 } from '../../lib/vat';
import { receiptNumberLabel } from '../proformas-receipts/receiptRules';
import { nextSeriesNumber } from './series';

// The invoice list's rules apart from the screen: the filters and order it asks the core for, the state flags of a
// row, the menu entries those flags allow, and the receipt the list proposes for an invoice.

/** Submitted to the tax authority or on the way there: only viewing is left. */
const LOCKING_STATUSES: readonly string[] = ['depusa', 'validata', 'ok', 'incarcata'];

export interface RowFlags {
  paid: number;
  fullyPaid: boolean;
  partlyPaid: boolean;
  cancelled: boolean;
  reversed: boolean;
  stornoDocument: boolean;
  /** Reversed at most once, and a reversal invoice is never reversed itself. */
  reversible: boolean;
  locked: boolean;
  /**
   * Opened in the editor. A reversal holds negative lines that no save accepts; an original that has its reversal is
   * final, since the reversal mirrors its amounts.
   */
  editable: boolean;
  /** Offered a receipt: something is left to pay, and it is neither a reversal nor reversed. */
  receiptPossible: boolean;
  /** Stored without a customer (imported from a sheet): no e-invoice until the editor gives it one. */
  needsClient: boolean;
  /** What is left to pay, never below 0. */
  remaining: number;
}

/** How the list and the detail show an invoice stored without a customer. */
export const NEEDS_CLIENT_LABEL = 'Fără client — alegeți-l';
export const NEEDS_CLIENT_HINT = 'Factura nu are client. Alegeți clientul în editor înainte de a genera XML-ul.';

export function rowFlags(inv: Invoice): RowFlags {
  const paid = inv.suma_incasata ?? 0;
  // Paid when what is left is under half a ban: an invoice of 0,01 with nothing received is still owed.
  const fullyPaid = inv.total > 0 && inv.total - paid < 0.005;
  const reversed = inv.stornata === 1;
  const stornoDocument = inv.storno_ref_id !== null && inv.storno_ref_id !== undefined && inv.storno_ref_id > 0;
  const locked = LOCKING_STATUSES.includes(inv.status_depunere ?? '');
  return {
    paid,
    fullyPaid,
    partlyPaid: paid > 0.01 && !fullyPaid,
    cancelled: inv.anulata === 1,
    reversed,
    stornoDocument,
    reversible: !reversed && !stornoDocument,
    locked,
    editable: !locked && !stornoDocument && !reversed,
    receiptPossible: !fullyPaid && !stornoDocument && !reversed,
    needsClient: inv.partener_id === null || inv.partener_id === undefined,
    remaining: Math.max(0, round2(inv.total - paid)),
  };
}

export type StatusFilter = 'toate' | 'noua' | 'incarcata' | 'depusa' | 'eroare';

export const invoiceStatusFilterOptions: readonly { value: StatusFilter; label: string }[] = [
  { value: 'toate', label: 'Toate' },
  { value: 'noua', label: 'Nouă' },
  { value: 'incarcata', label: 'Încărcată' },
  { value: 'depusa', label: 'Depusă' },
  { value: 'eroare', label: 'Eroare' },
];

export interface ListFilters {
  search: string;
  status: StatusFilter;
  /** "YYYY-MM-DD", empty, or the text typed while it names no day yet (that bound then filters nothing). */
  from: string;
  to: string;
}

export const initialFilters: ListFilters = { search: '', status: 'toate', from: '', to: '' };

export function filtersChanged(filters: ListFilters): boolean {
  return (Object.keys(initialFilters) as (keyof ListFilters)[]).some((k) => filters[k] !== initialFilters[k]);
}

export type SortKey = 'numar' | 'data_emitere' | 'data_scadenta' | 'total';
export type SortDirection = 'asc' | 'desc';
export interface SortState {
  key: SortKey;
  direction: SortDirection;
}

export const initialSort: SortState = { key: 'data_emitere', direction: 'desc' };

/** What the core is asked for: the filters and the order over the whole list; empty dates are left out. */
export function listQuery(filters: ListFilters, sort: SortState): Omit<InvoiceListQuery, 'offset' | 'limit'> {
  const [from, to] = [appliedDate(filters.from), appliedDate(filters.to)];
  return {
    sort: sort.key,
    direction: sort.direction,
    ...(filters.search !== '' ? { search: filters.search } : {}),
    status: filters.status,
    ...(from !== '' ? { de_la: from } : {}),
    ...(to !== '' ? { pana_la: to } : {}),
  };
}

/** A click on a header: its own key flips the direction, another key starts descending. */
export function nextSort(current: SortState, key: SortKey): SortState {
  if (current.key === key) return { key, direction: current.direction === 'asc' ? 'desc' : 'asc' };
  return { key, direction: 'desc' };
}

export type MenuAction =
  'view' | 'edit' | 'generate' | 'validate' | 'upload' | 'status' | 'receipt' | 'cancel' | 'storno' | 'delete';

export interface MenuEntry {
  action: MenuAction;
  label: string;
  /** A thin line above the entry. */
  separated?: boolean;
}

/** The row menu's entries, in order; a locked invoice offers only "Vizualizare". */
export function menuEntries(inv: Invoice, receiptFormOpen: boolean): MenuEntry[] {
  const flags = rowFlags(inv);
  const entries: MenuEntry[] = [{ action: 'view', label: 'Vizualizare' }];
  if (flags.locked) return entries;
  if (flags.editable) entries.push({ action: 'edit', label: 'Editare' });
  entries.push({ action: 'generate', label: 'Generare XML' });
  if (inv.xml_path) {
    entries.push({ action: 'validate', label: 'Validare XML' });
    if (!inv.index_incarcare || inv.status_depunere === 'eroare' || inv.execution_status === 'nok') {
      entries.push({ action: 'upload', label: inv.index_incarcare ? 'Re-upload ANAF' : 'Upload ANAF' });
    }
  }
  if (inv.index_incarcare) entries.push({ action: 'status', label: 'Verificare stare' });
  if (flags.receiptPossible) {
    entries.push({
      action: 'receipt',
      label: receiptFormOpen ? 'Anulează chitanță' : 'Emite chitanță',
      separated: true,
    });
  }
  if (!flags.cancelled) entries.push({ action: 'cancel', label: 'Anulare', separated: true });
  if (flags.reversible) entries.push({ action: 'storno', label: 'Stornare' });
  entries.push({ action: 'delete', label: 'Șterge' });
  return entries;
}

export interface ReceiptForm {
  serie_id: number | null;
  suma: string;
  platitor: string;
  cui_platitor: string;
  mod_plata: string;
  data_emitere: string;
  reprezentand: string;
}

export function emptyReceiptForm(today: string = todayIso()): ReceiptForm {
  return {
    serie_id: null,
    suma: '',
    platitor: '',
    cui_platitor: '',
    mod_plata: 'numerar',
    data_emitere: today,
    reprezentand: '',
  };
}

/**
 * The receipt proposed for an invoice: from the default receipt series, for what is left to pay (the whole total
 * when nothing is), paid by the customer.
 */
export function receiptFormFor(inv: Invoice, series: readonly Serie[], today: string = todayIso()): ReceiptForm {
  const { remaining } = rowFlags(inv);
  return {
    ...emptyReceiptForm(today),
    serie_id: series.find((s) => s.implicita)?.id ?? null,
    suma: formatNumberInput(remaining > 0 ? remaining : inv.total, 2, 2),
    platitor: inv.partener_denumire ?? '',
    reprezentand: `Plată factură ${inv.seria}${inv.numar}`,
  };
}

/** "CH (următorul: 5) - Implicită". */
export function receiptSeriesLabel(s: Serie): string {
  return `${s.serie} (următorul: ${nextSeriesNumber(s)})${s.implicita ? ' - Implicită' : ''}`;
}

/** The form's checks in order: the first failure's text, or null. The amount is not held against the total. */
export function receiptCheck(form: ReceiptForm): string | null {
  if (form.platitor.trim() === '') return 'Plătitorul este obligatoriu.';
  const reading = readNumberField(form.suma, { label: 'Sumă', maxDecimals: 2, allowNegative: true, optional: true });
  if (!reading.ok) return reading.message;
  if (!(reading.value !== null && reading.value > 0)) return 'Suma trebuie să fie un număr pozitiv.';
  const issued = readDateField(form.data_emitere, { label: 'Data emitere' });
  if (!issued.ok) return issued.message;
  if (form.serie_id === null) return 'Selectează o serie de chitanțe. Configurează una în Setări.';
  return null;
}

/** The receipt for one invoice, its whole amount allocated to it; empty optional texts are left out. */
export function receiptRequest(firmaId: number, inv: Invoice, form: ReceiptForm): CreateChitanta {
  const suma = typedNumber(form.suma);
  const data: CreateChitanta = {
    firma_id: firmaId,
    factura_id: inv.id,
    serie_id: form.serie_id,
    data_emitere: form.data_emitere,
    platitor: form.platitor,
    ...(form.cui_platitor !== '' ? { cui_platitor: form.cui_platitor } : {}),
    suma,
    moneda: inv.moneda,
    mod_plata: form.mod_plata,
    ...(form.reprezentand !== '' ? { reprezentand: form.reprezentand } : {}),
    alocari: [{ factura_id: inv.id, suma_alocata: suma }],
  };
  return data;
}

/**
 * The question before an invoice is deleted. The deletion takes away what the active receipts paid on it, so they
 * are named, each with its series-number and amount, before the user says yes.
 */
export function deleteInvoiceQuestion(paying: readonly Pick<Chitanta, 'serie' | 'numar' | 'suma' | 'moneda'>[]) {
  const question = 'Ești sigur că vrei să ștergi această factură? Acțiunea este ireversibilă.';
  if (paying.length === 0) return question;
  const named = paying.map((r) => `${receiptNumberLabel(r)} (${formatMoney(r.suma, r.moneda)})`).join(', ');
  const receipts =
    paying.length === 1
      ? `Chitanța ${named} plătește această factură: după ștergere, plata ei nu mai este alocată facturii.`
      : `Chitanțele ${named} plătesc această factură: după ștergere, plățile lor nu mai sunt alocate facturii.`;
  return `${question}\n\n${receipts}`;
}
