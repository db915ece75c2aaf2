import type { CreateChitanta, Invoice, Serie } from '../../api/types';
import { todayIso } from '../../lib/dates';
import { round2 } from '../../lib/vat';
import { proposedNumber } from './editorRules';

// The invoice detail's rules apart from the screen: the state flags that decide which actions it offers, and the
// receipt it proposes for the invoice.

const LOCKING_STATUSES = ['depusa', 'validata', 'ok', 'incarcata'];

export interface InvoiceFlags {
  paid: number;
  fullyPaid: boolean;
  cancelled: boolean;
  /** Submitted to the tax authority: no edit, XML, upload, status, cancel, storno or delete. */
  locked: boolean;
  remaining: number;
  uploadPossible: boolean;
}

export function invoiceFlags(
  inv: Pick<
    Invoice,
    'suma_incasata' | 'total' | 'anulata' | 'status_depunere' | 'xml_path' | 'index_incarcare' | 'execution_status'
  >,
): InvoiceFlags {
  const paid = inv.suma_incasata ?? 0;
  return {
    paid,
    fullyPaid: inv.total > 0 && paid >= inv.total - 0.01,
    cancelled: inv.anulata === 1,
    locked: LOCKING_STATUSES.includes(inv.status_depunere ?? ''),
    remaining: Math.max(0, round2(inv.total - paid)),
    uploadPossible:
      !!inv.xml_path && (!inv.index_incarcare || inv.status_depunere === 'eroare' || inv.execution_status === 'nok'),
  };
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

/** The receipt the detail proposes: from the default series, for the unpaid remainder (the total once paid off). */
export function receiptFormFor(
  inv: Pick<Invoice, 'seria' | 'numar' | 'total' | 'partener_denumire'>,
  remaining: number,
  series: readonly Serie[],
  today: string = todayIso(),
): ReceiptForm {
  return {
    serie_id: series.find((s) => s.implicita)?.id ?? null,
    suma: String(remaining > 0 ? remaining : inv.total),
    platitor: inv.partener_denumire ?? '',
    cui_platitor: '',
    mod_plata: 'numerar',
    data_emitere: today,
    reprezentand: `Plată factură ${inv.seria}${inv.numar}`,
  };
}

/** "CH (nr. 5) - Implicită": a receipt series with the number its next receipt gets. */
export function receiptSeriesLabel(s: Serie): string {
  return `${s.serie} (nr. ${proposedNumber(s)})${s.implicita ? ' - Implicită' : ''}`;
}

/** The local checks of a receipt, in order; the error text, or null. */
export function receiptCheck(form: ReceiptForm): string | null {
  if (form.platitor.trim() === '') return 'Plătitorul este obligatoriu.';
  const amount = Number(form.suma);
  if (form.suma.trim() === '' || !Number.isFinite(amount) || amount <= 0)
    return 'Suma trebuie să fie un număr pozitiv.';
  if (form.serie_id === null) return 'Selectează o serie de chitanțe.';
  return null;
}

/** The receipt for this invoice alone, its whole amount allocated to it. */
export function receiptRequest(
  firmaId: number,
  inv: Pick<Invoice, 'id' | 'moneda'>,
  form: ReceiptForm & { serie_id: number },
): CreateChitanta {
  const suma = Number(form.suma);
  return {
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
}
