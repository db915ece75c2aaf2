import type { Chitanta, CreateChitanta, Serie, UpdateChitanta } from '../../api/types';
import { readDateField, todayIso } from '../../lib/dates';
import { formatNumberInput, readNumberField } from '../../lib/numbers';
import { receiptPaymentModes } from '../../lib/options';
import { readAmount } from './allocation';
import { proposeNumber } from './proformaRules';

// The receipt screens' rules apart from the screens: the payment form, what it sends, the list's filters and how a
// receipt is named.

export const RECEIPT_CURRENCIES = ['RON', 'EUR', 'USD'] as const;

/** The series text of a payment received through the bank, numbered apart from every receipt series. */
export const BANK_SERIES = 'BANCA';

export const isBankMode = (mode: string) => mode === 'transfer' || mode === 'OP';

export interface ReceiptForm {
  serieId: number | null;
  dataEmitere: string;
  platitor: string;
  cuiPlatitor: string;
  suma: string;
  moneda: string;
  modPlata: string;
  reprezentand: string;
  numarDocument: string;
  dataDocument: string;
  /** The partner picked from the list; null once the payer's name or CUI is typed. */
  partenerId: number | null;
  /** Typed by the user: "Reprezentând" then no longer follows the allocation. */
  reprezentandTyped: boolean;
}

/**
 * A fresh form: the default receipt series, and today's date read at the moment of the reset, so a window left open
 * overnight proposes the new day.
 */
export function emptyReceiptForm(series: readonly Serie[], now: Date = new Date()): ReceiptForm {
  return {
    serieId: series.find((s) => s.implicita)?.id ?? null,
    dataEmitere: todayIso(now),
    platitor: '',
    cuiPlatitor: '',
    suma: '',
    moneda: 'RON',
    modPlata: 'numerar',
    reprezentand: '',
    numarDocument: '',
    dataDocument: '',
    partenerId: null,
    reprezentandTyped: false,
  };
}

export function formFromReceipt(r: Chitanta): ReceiptForm {
  return {
    serieId: null,
    dataEmitere: r.data_emitere,
    platitor: r.platitor,
    cuiPlatitor: r.cui_platitor ?? '',
    suma: formatNumberInput(r.suma, 2, 2),
    moneda: r.moneda,
    modPlata: r.mod_plata,
    reprezentand: r.reprezentand ?? '',
    numarDocument: r.numar_document ?? '',
    dataDocument: r.data_document ?? '',
    partenerId: null,
    reprezentandTyped: true,
  };
}

/** "CH (următorul: 4) - Implicită": the series as the form offers it. */
export function receiptSeriesLabel(s: Serie): string {
  return `${s.serie} (următorul: ${proposeNumber(s)})${s.implicita ? ' - Implicită' : ''}`;
}

/** The first failing check of a save, or null. */
export function checkReceiptForm(form: ReceiptForm, isNew: boolean, amountMessage: string): string | null {
  if (form.platitor.trim() === '') return 'Plătitorul este obligatoriu.';
  const issued = readDateField(form.dataEmitere, { label: 'Data emitere' });
  if (!issued.ok) return issued.message;
  if (form.suma.trim() !== '') {
    const amount = readNumberField(form.suma, { label: 'Sumă', maxDecimals: 2, allowNegative: true });
    if (!amount.ok) return amount.message;
  }
  if (!(readAmount(form.suma) > 0)) return amountMessage;
  if (isBankMode(form.modPlata)) {
    const document = readDateField(form.dataDocument, { label: 'Data document', optional: true });
    if (!document.ok) return document.message;
  }
  if (isNew && !isBankMode(form.modPlata) && form.serieId === null)
    return 'Selectează o serie de chitanțe sau alege plata prin bancă (transfer/OP).';
  return null;
}

/** An invoice a receipt pays, as the receipt's detail names it ("FCT-2"), with its currency. */
export interface PaidInvoice {
  label: string;
  moneda: string;
}

/**
 * The refusal of an edit that changes the currency of a receipt paying an invoice in another currency than the new
 * one: the allocations stay as issued, so the amount would count in one currency on an invoice in another. Null when
 * the currency stays or every invoice paid is in the new one.
 */
export function currencyChangeRefusal(current: string, next: string, paid: readonly PaidInvoice[]): string | null {
  if (next === current) return null;
  const other = paid.find((p) => p.moneda !== next);
  if (!other) return null;
  return `Moneda chitanței nu poate fi schimbată în ${next}: chitanța plătește factura ${other.label}, emisă în ${other.moneda}.`;
}

const orAbsent = (text: string) => (text === '' ? undefined : text);

/** The descriptive fields sent by an edit; an empty optional text is left out. */
export function receiptUpdateData(form: ReceiptForm): UpdateChitanta {
  return {
    data_emitere: form.dataEmitere,
    platitor: form.platitor,
    cui_platitor: orAbsent(form.cuiPlatitor),
    suma: readAmount(form.suma),
    moneda: form.moneda,
    mod_plata: form.modPlata,
    reprezentand: orAbsent(form.reprezentand),
    numar_document: orAbsent(form.numarDocument),
    data_document: orAbsent(form.dataDocument),
  };
}

/** A new receipt: a bank payment goes without a series, whatever was chosen before the mode changed. */
export function receiptCreateData(
  firmaId: number,
  form: ReceiptForm,
  alocari: CreateChitanta['alocari'],
): CreateChitanta {
  const { data_emitere, platitor, suma, ...optional } = receiptUpdateData(form);
  return {
    firma_id: firmaId,
    serie_id: isBankMode(form.modPlata) ? undefined : (form.serieId ?? undefined),
    data_emitere: data_emitere as string,
    platitor: platitor as string,
    suma: suma as number,
    ...optional,
    alocari,
  };
}

/** "BANCA #7" for a bank payment, else "CH-3". */
export function receiptNumberLabel(r: Pick<Chitanta, 'serie' | 'numar'>): string {
  return r.serie === BANK_SERIES ? `BANCA #${r.numar}` : `${r.serie}-${r.numar}`;
}

/** The stored mode with its first letter capitalised. */
export const modeLabel = (mode: string) => (mode === '' ? '' : mode[0]!.toUpperCase() + mode.slice(1));

export interface ReceiptFilters {
  search: string;
  status: 'toate' | 'activa' | 'anulata';
  mode: string;
}

export const noReceiptFilters = (): ReceiptFilters => ({ search: '', status: 'toate', mode: '' });

export const anyReceiptFilter = (f: ReceiptFilters) => f.search !== '' || f.status !== 'toate' || f.mode !== '';

export { receiptPaymentModes };
