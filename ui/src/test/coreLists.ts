import type { AnafMessage, Chitanta, Invoice, Proforma } from '../api/types';
import { appliedDate } from '../lib/dates';
import type { LinkedInvoice } from '../pages/einvoicing/errorRules';
import type { ListFilters, SortKey, SortState, StatusFilter } from '../pages/invoices/listRules';
import type { ReceiptFilters } from '../pages/proformas-receipts/receiptRules';
import { numberForms, searchFor } from './coreSearch';

// What the core does in SQL for the list commands, written over arrays for the fakes of the core: the screens only
// ask for filters, an order and a page, and these rules give the fakes' answers to them.

// ---- invoices ----------------------------------------------------------------------------------------------------

export function matchesStatusFilter(status: string | null | undefined, filter: StatusFilter): boolean {
  switch (filter) {
    case 'toate':
      return true;
    case 'noua':
      return !status;
    case 'incarcata':
      return status === 'incarcata';
    case 'depusa':
      return status === 'depusa' || status === 'validata' || status === 'ok';
    case 'eroare':
      return status === 'eroare' || status === 'nok';
  }
}

/**
 * Found in the number (./coreSearch) or the customer's name; cancelled invoices pass or fail by their submission
 * status like the others; both date ends are included.
 */
export function filterInvoices(invoices: readonly Invoice[], filters: ListFilters): Invoice[] {
  const [from, to] = [appliedDate(filters.from), appliedDate(filters.to)];
  const found = searchFor(filters.search);
  return invoices.filter(
    (inv) =>
      found(numberForms(inv.seria, inv.numar), inv.partener_denumire) &&
      matchesStatusFilter(inv.status_depunere, filters.status) &&
      (from === '' || inv.data_emitere >= from) &&
      (to === '' || inv.data_emitere <= to),
  );
}

function compareBy(key: SortKey, a: Invoice, b: Invoice): number {
  if (key === 'numar') return a.numar - b.numar;
  if (key === 'total') return a.total - b.total;
  const x = (key === 'data_emitere' ? a.data_emitere : a.data_scadenta) ?? '';
  const y = (key === 'data_emitere' ? b.data_emitere : b.data_scadenta) ?? '';
  return x < y ? -1 : x > y ? 1 : 0;
}

/** A stable sort: rows that compare equal keep the order the core listed them in. */
export function sortInvoices(invoices: readonly Invoice[], sort: SortState): Invoice[] {
  const sign = sort.direction === 'asc' ? 1 : -1;
  return [...invoices].sort((a, b) => sign * compareBy(sort.key, a, b));
}

// ---- proformas and receipts --------------------------------------------------------------------------------------

/** The search of the list: the number (./coreSearch) or the customer's name. */
export function filterProformas(proformas: readonly Proforma[], search: string): Proforma[] {
  const found = searchFor(search);
  return proformas.filter((p) => found(numberForms(p.seria, p.numar), p.partener_denumire));
}

/** The search of the list: the number (./coreSearch), the payer or the payer's CUI. */
export function filterReceipts(receipts: readonly Chitanta[], f: ReceiptFilters): Chitanta[] {
  const found = searchFor(f.search);
  return receipts.filter(
    (r) =>
      found(numberForms(r.serie, r.numar), r.platitor, r.cui_platitor) &&
      (f.status === 'toate' || r.status === f.status) &&
      (f.mode === '' || r.mod_plata === f.mode),
  );
}

// ---- messages of the tax authority -------------------------------------------------------------------------------

/** "YYYY-MM-DD" from the beginning of a date text (ISO, day-month-year with "." or "/", or eight digits), or null. */
export function normalizeDateText(text: string | null | undefined): string | null {
  const t = (text ?? '').trim();
  if (t === '') return null;
  let m = /^(\d{4})-(\d{2})-(\d{2})/.exec(t);
  if (m) return `${m[1]}-${m[2]}-${m[3]}`;
  m = /^(\d{2})[./](\d{2})[./](\d{4})/.exec(t);
  if (m) return `${m[3]}-${m[2]}-${m[1]}`;
  m = /^(\d{4})(\d{2})(\d{2})/.exec(t);
  if (m) return `${m[1]}-${m[2]}-${m[3]}`;
  return null;
}

/** Both bounds inclusive; a row without a readable date stays only while no bound is set. */
export function filterByDate<T extends Pick<AnafMessage, 'data_factura' | 'data_creare'>>(
  rows: readonly T[],
  from: string,
  to: string,
): T[] {
  if (from === '' && to === '') return [...rows];
  return rows.filter((row) => {
    const date = normalizeDateText(row.data_factura) ?? normalizeDateText(row.data_creare);
    if (date === null) return false;
    return !(from !== '' && date < from) && !(to !== '' && date > to);
  });
}

/** Upload index to invoice; when two invoices carry one index, the later in the list wins. */
export function invoicesByIndex(invoices: readonly Invoice[]): Map<string, LinkedInvoice> {
  const map = new Map<string, LinkedInvoice>();
  for (const inv of invoices) {
    if (inv.index_incarcare) map.set(inv.index_incarcare, { id: inv.id, seria: inv.seria ?? '', numar: inv.numar });
  }
  return map;
}
