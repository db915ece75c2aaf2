import type { AlocareFactura, FacturaNeplatita, Partner, UnpaidInvoiceQuery } from '../../api/types';
import { formatNumberInput, parseRomanianNumber, readNumberField } from '../../lib/numbers';

// How a new payment is spread over the company's unpaid invoices. The rows are those the core gives for the payer,
// oldest first; the table shows only the rows of the payer typed in the form, and only those rows ever receive or
// send an amount: a payment of one customer must never settle another customer's invoice that the user cannot see.

export interface AllocationRow {
  facturaId: number;
  seria: string;
  numar: number;
  partenerId: number | null;
  /** "-" when the invoice has no partner. */
  partener: string;
  cuiPartener: string;
  total: number;
  rest: number;
  moneda: string;
  /** The allocated amount as the field holds it. */
  suma: string;
  checked: boolean;
}

/**
 * The rows of the unpaid invoices. Given the rows of a form already open, an invoice still unpaid keeps what the user
 * allocated to it, with its remainder read afresh; an invoice no longer unpaid leaves, a newly unpaid one comes in.
 */
export function allocationRows(
  unpaid: readonly FacturaNeplatita[],
  open: readonly AllocationRow[] = [],
): AllocationRow[] {
  const kept = new Map(open.map((r) => [r.facturaId, r]));
  return unpaid.map((f) => ({
    facturaId: f.id,
    seria: f.seria,
    numar: f.numar,
    partenerId: f.partener_id,
    partener: f.partener_denumire ?? '-',
    cuiPartener: f.cui_partener ?? '',
    total: f.total,
    rest: f.rest_de_plata,
    moneda: f.moneda,
    suma: kept.get(f.id)?.suma ?? '',
    checked: kept.get(f.id)?.checked ?? false,
  }));
}

const hasPartner = (row: AllocationRow) => row.partenerId !== null || row.partener !== '-';

/** What narrows the rows beside the payer's texts: the payment's currency and the partner picked from the list. */
export interface PayerScope {
  moneda?: string;
  partnerId?: number | null;
}

/** A CUI compared whole: without spaces, in capitals, without the "RO" prefix. */
export const cuiKey = (cui: string) => cui.replace(/\s+/g, '').toUpperCase().replace(/^RO/, '');

/** A name compared whole: letter case, diacritics and repeated spaces do not count. */
export const nameKey = (name: string) =>
  name.normalize('NFD').replace(/\p{M}/gu, '').trim().replace(/\s+/g, ' ').toLowerCase();

/**
 * Whether the table shows a row for the payer: only invoices in the payment's currency take part; a partner picked
 * from the list is matched by its identity; otherwise a typed CUI must equal the invoice partner's whole CUI, and
 * without one the typed name must equal the partner's whole name. Rows without a partner, and every row while the
 * payer is blank, are never shown.
 */
export function rowShown(row: AllocationRow, payer: string, payerCui: string, scope: PayerScope = {}): boolean {
  if (scope.moneda !== undefined && row.moneda !== scope.moneda) return false;
  if (payer.trim() === '' || !hasPartner(row)) return false;
  if (scope.partnerId !== undefined && scope.partnerId !== null) return row.partenerId === scope.partnerId;
  const cui = cuiKey(payerCui);
  if (cui !== '') return cuiKey(row.cuiPartener) === cui;
  return nameKey(row.partener) === nameKey(payer);
}

/**
 * The payer's name typed while a partner picked from the list is in the form: the pick, and the CUI it brought, stay
 * only while the name still is the picked partner's. Once it is not, the pick goes with its CUI, so that the rows
 * shown (and paid) are those of the name typed and never the partner picked before. Without a pick the name changes
 * alone; a CUI typed by hand stays.
 */
export function payerAfterTyping(
  name: string,
  payerCui: string,
  picked: Pick<Partner, 'id' | 'denumire'> | null | undefined,
  partnerId: number | null,
): { payer: string; payerCui: string; partnerId: number | null; dropped: boolean } {
  if (partnerId === null) return { payer: name, payerCui, partnerId, dropped: false };
  if (picked && picked.id === partnerId && nameKey(picked.denumire) === nameKey(name))
    return { payer: name, payerCui, partnerId, dropped: false };
  return { payer: name, payerCui: '', partnerId: null, dropped: true };
}

/** The most unpaid invoices of one payer the form holds. */
export const PAYER_ROWS = 1000;
/** The oldest unpaid invoices read while no payer is named: an amount typed goes to the first customer among them. */
export const FIRST_ROWS = 100;

/**
 * What the form asks the core for: the unpaid invoices `rowShown` can show for the payer (by the partner picked, else
 * the whole CUI typed, else the whole name) in the payment's currency, or the oldest while the payer is blank.
 */
export function unpaidQuery(payer: string, payerCui: string, scope: PayerScope = {}): UnpaidInvoiceQuery {
  const moneda = scope.moneda !== undefined ? { moneda: scope.moneda } : {};
  if (payer.trim() === '') return { ...moneda, limit: FIRST_ROWS };
  if (scope.partnerId !== undefined && scope.partnerId !== null)
    return { partener_id: scope.partnerId, ...moneda, limit: PAYER_ROWS };
  if (cuiKey(payerCui) !== '') return { cui_partener: payerCui, ...moneda, limit: PAYER_ROWS };
  return { denumire_partener: payer, ...moneda, limit: PAYER_ROWS };
}

export const shownRows = (rows: readonly AllocationRow[], payer: string, payerCui: string, scope: PayerScope = {}) =>
  rows.filter((r) => rowShown(r, payer, payerCui, scope));

/** Reads "12,5", "12.5" or "1.250,50"; NaN when the text is no number. */
export function readAmount(text: string): number {
  const reading = parseRomanianNumber(text);
  return reading.ok ? reading.value : Number.NaN;
}

// Whole bani of an amount, rounded on its decimal value (see round2).
const cents = (amount: number) => Math.sign(amount) * Math.round(Number((Math.abs(amount) * 100).toPrecision(15)));
/** An amount written back into a field: two decimals after a comma. */
const fixed2 = (amount: number) => formatNumberInput(amount, 2, 2);

export interface SpreadResult {
  rows: AllocationRow[];
  payer: string;
  payerCui: string;
  /** The partner taken for a blank payer; as given otherwise. */
  partnerId: number | null;
}

/**
 * The amount typed into the payment goes to the shown rows, oldest first, each up to its remainder; the rest of the
 * shown rows are cleared, and what is left beyond all remainders stays unallocated. With the payer still blank, the
 * payer becomes the customer of the oldest unpaid invoice in the payment's currency, and only that customer's
 * invoices are spread over. Text that is no amount above 0 changes nothing.
 */
export function spreadAmount(
  rows: readonly AllocationRow[],
  amountText: string,
  payer: string,
  payerCui: string,
  scope: PayerScope = {},
): SpreadResult {
  const given = { rows: [...rows], payer, payerCui, partnerId: scope.partnerId ?? null };
  const amount = readAmount(amountText);
  if (!(amount > 0)) return given;

  let name = payer;
  let cui = payerCui;
  let partnerId = scope.partnerId ?? null;
  if (name.trim() === '') {
    const first = rows.find((r) => hasPartner(r) && (scope.moneda === undefined || r.moneda === scope.moneda));
    if (!first) return given;
    name = first.partener;
    if (first.cuiPartener !== '') cui = first.cuiPartener;
    partnerId = first.partenerId;
  }
  const narrowed = { ...scope, partnerId };

  let left = cents(amount);
  const next = rows.map((row) => {
    if (!rowShown(row, name, cui, narrowed)) return row.checked ? { ...row, suma: '', checked: false } : row;
    if (left <= 0) return { ...row, suma: '', checked: false };
    const share = Math.min(left, cents(row.rest));
    left -= share;
    return share > 0 ? { ...row, suma: fixed2(share / 100), checked: true } : { ...row, suma: '', checked: false };
  });
  return { rows: next, payer: name, payerCui: cui, partnerId };
}

/** Ticking a row allocates its whole remainder; unticking clears it. */
export function checkRow(rows: readonly AllocationRow[], facturaId: number, checked: boolean): AllocationRow[] {
  return rows.map((r) => (r.facturaId === facturaId ? { ...r, checked, suma: checked ? fixed2(r.rest) : '' } : r));
}

/** A typed amount ticks the row when it is above 0 and unticks it otherwise. */
export function typeRowAmount(rows: readonly AllocationRow[], facturaId: number, text: string): AllocationRow[] {
  return rows.map((r) => (r.facturaId === facturaId ? { ...r, suma: text, checked: readAmount(text) > 0 } : r));
}

/** The rows that count: shown, ticked and holding an amount above 0, in list order. */
function countedRows(rows: readonly AllocationRow[], payer: string, payerCui: string, scope: PayerScope) {
  return shownRows(rows, payer, payerCui, scope).filter((r) => r.checked && readAmount(r.suma) > 0);
}

export function allocatedTotal(
  rows: readonly AllocationRow[],
  payer: string,
  payerCui: string,
  scope: PayerScope = {},
): number {
  return countedRows(rows, payer, payerCui, scope).reduce((sum, r) => sum + cents(readAmount(r.suma)), 0) / 100;
}

/** "Reprezentând" for the allocation as made: the invoices that receive an amount; empty when none does. */
export function reprezentandOf(
  rows: readonly AllocationRow[],
  payer: string,
  payerCui: string,
  scope: PayerScope = {},
): string {
  const counted = countedRows(rows, payer, payerCui, scope);
  return counted.length === 0 ? '' : `Contravaloare ${counted.map((r) => `fact. ${r.seria}-${r.numar}`).join(', ')}`;
}

/**
 * After a change by hand: the payment's amount becomes the sum allocated (kept as it was when nothing is), and
 * "Reprezentând" names the invoices paid.
 */
export function afterManualChange(
  rows: readonly AllocationRow[],
  payer: string,
  payerCui: string,
  amount: string,
  scope: PayerScope = {},
): { amount: string; reprezentand: string } {
  const sum = allocatedTotal(rows, payer, payerCui, scope);
  return { amount: sum > 0 ? fixed2(sum) : amount, reprezentand: reprezentandOf(rows, payer, payerCui, scope) };
}

/**
 * A shown row whose amount was typed but does not read as an amount of at most two decimals: its message, or null.
 * Such a row would otherwise be left out of the receipt without a word.
 */
export function allocationRefusal(
  rows: readonly AllocationRow[],
  payer: string,
  payerCui: string,
  scope: PayerScope = {},
): string | null {
  for (const row of shownRows(rows, payer, payerCui, scope)) {
    if (row.suma.trim() === '') continue;
    const reading = readNumberField(row.suma, {
      label: `Sumă alocată ${row.seria}-${row.numar}`,
      maxDecimals: 2,
      allowNegative: false,
    });
    if (!reading.ok) return reading.message;
  }
  return null;
}

/** The allocations a new receipt sends; none (absent) when no shown row qualifies. */
export function allocationsToSend(
  rows: readonly AllocationRow[],
  payer: string,
  payerCui: string,
  scope: PayerScope = {},
): AlocareFactura[] | undefined {
  const list = countedRows(rows, payer, payerCui, scope).map((r) => ({
    factura_id: r.facturaId,
    suma_alocata: readAmount(r.suma),
  }));
  return list.length === 0 ? undefined : list;
}
