import { useRef, type Dispatch, type SetStateAction } from 'react';
import type { Serie } from '../../api/types';
import { DateInputField } from '../../lib/LabelledField';
import { formatMoney } from '../../lib/money';
import { NumberField } from '../../lib/NumberField';
import { VirtualBody } from '../../lib/VirtualBody';
import {
  afterManualChange,
  allocatedTotal,
  checkRow,
  payerAfterTyping,
  reprezentandOf,
  shownRows,
  spreadAmount,
  typeRowAmount,
  type AllocationRow,
  type PayerScope,
} from './allocation';
import { CodeSelect, Field, InputField, PaymentModeSelect, inputClass, primaryButton, secondaryButton } from './parts';
import { PartnerSearch } from './PartnerSearch';
import { RECEIPT_CURRENCIES, isBankMode, receiptSeriesLabel, type ReceiptForm as Form } from './receiptRules';
import { useUnsavedChanges } from '../../lib/unsavedChanges';

/** The payment form of the receipts screen: a new payment with its allocation, or the edit of a stored receipt. */
export function ReceiptForm({
  form,
  setForm,
  rows,
  setRows,
  isNew,
  series,
  firmaId,
  saving,
  onSave,
  onExit,
  onSpread,
}: {
  form: Form;
  setForm: Dispatch<SetStateAction<Form>>;
  rows: AllocationRow[];
  setRows: Dispatch<SetStateAction<AllocationRow[]>>;
  isNew: boolean;
  series: readonly Serie[];
  /** The company whose clients the payer's suggestion list offers. */
  firmaId: number;
  saving: boolean;
  onSave: () => void;
  onExit: () => void;
  /** Told whether the allocation now shown is the form's own spread of the amount (true) or the user's (false). */
  onSpread?: (byForm: boolean) => void;
}) {
  const unsaved = useUnsavedChanges();
  const set = <K extends keyof Form>(key: K, value: Form[K]) => setForm((f) => ({ ...f, [key]: value }));
  const bank = isBankMode(form.modPlata);

  // Only the invoices in the payment's currency take part, and a partner picked from the list is matched by identity.
  const scope: PayerScope = { moneda: form.moneda, partnerId: form.partenerId };

  /** Spreads the amount again, as the form holds it after `change`; "Reprezentând" follows unless typed. */
  const respread = (change: Partial<Form>) => {
    const next = { ...form, ...change };
    const nextScope = { moneda: next.moneda, partnerId: next.partenerId };
    const spread = spreadAmount(rows, next.suma, next.platitor, next.cuiPlatitor, nextScope);
    setRows(spread.rows);
    onSpread?.(true);
    const narrowed = { ...nextScope, partnerId: spread.partnerId };
    setForm((f) => ({
      ...f,
      ...change,
      platitor: spread.payer,
      cuiPlatitor: spread.payerCui,
      partenerId: spread.partnerId,
      reprezentand: f.reprezentandTyped
        ? f.reprezentand
        : reprezentandOf(spread.rows, spread.payer, spread.payerCui, narrowed),
    }));
  };

  const onAmount = (text: string) => {
    if (!isNew) {
      set('suma', text);
      return;
    }
    respread({ suma: text });
  };

  const onCurrency = (code: string) => {
    if (!isNew) {
      set('moneda', code);
      return;
    }
    respread({ moneda: code });
  };

  /**
   * The payer's name typed: once it no longer is the name of the partner picked before, the pick and its CUI go and
   * the allocation follows the rows now shown (none while the name is blank).
   */
  const onPayerName = (text: string) => {
    // While a pick stands, the payer's name is the picked partner's (any other name has dropped it).
    const picked = form.partenerId !== null ? { id: form.partenerId, denumire: form.platitor } : null;
    const after = payerAfterTyping(text, form.cuiPlatitor, picked, form.partenerId);
    const change = { platitor: after.payer, cuiPlatitor: after.payerCui, partenerId: after.partnerId };
    if (!isNew || !after.dropped) {
      setForm((f) => ({ ...f, ...change }));
      return;
    }
    if (text.trim() !== '') {
      respread(change);
      return;
    }
    // A blank payer would be filled in by the spread: the rows of the partner picked before are only cleared.
    const cleared = rows.map((r) => (r.checked ? { ...r, suma: '', checked: false } : r));
    setRows(cleared);
    onSpread?.(false);
    setForm((f) => ({ ...f, ...change, reprezentand: f.reprezentandTyped ? f.reprezentand : '' }));
  };

  /** A change by hand in the table sets the amount to what is allocated and names the invoices paid. */
  const manual = (next: AllocationRow[]) => {
    setRows(next);
    onSpread?.(false);
    const after = afterManualChange(next, form.platitor, form.cuiPlatitor, form.suma, scope);
    setForm((f) => ({
      ...f,
      suma: after.amount,
      reprezentand: f.reprezentandTyped ? f.reprezentand : after.reprezentand,
    }));
  };

  const visible = isNew ? shownRows(rows, form.platitor, form.cuiPlatitor, scope) : [];
  const allocationBox = useRef<HTMLDivElement>(null);

  return (
    <div
      data-testid="receipt-form"
      onInput={unsaved.onInput}
      className="rounded-lg border border-gray-200 bg-white p-4 shadow-sm"
    >
      <h2 className="mb-3 text-lg font-semibold">{isNew ? 'Înregistrare încasare nouă' : 'Editare încasare'}</h2>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2 lg:grid-cols-3">
        <PaymentModeSelect id="incasare-mod" value={form.modPlata} onChange={(mode) => set('modPlata', mode)}>
          {bank && <p className="mt-1 text-xs text-blue-700">Încasare prin bancă — nu necesită serie de chitanțe.</p>}
        </PaymentModeSelect>
        {isNew && !bank && (
          <Field id="incasare-serie" label="Serie chitanță *">
            <select
              id="incasare-serie"
              value={form.serieId === null ? '' : String(form.serieId)}
              onChange={(e) => set('serieId', e.target.value === '' ? null : Number(e.target.value))}
              className={inputClass}
            >
              <option value="">-- Selectează seria --</option>
              {series.map((s) => (
                <option key={s.id} value={s.id}>
                  {receiptSeriesLabel(s)}
                </option>
              ))}
            </select>
            {series.length === 0 && (
              <p className="mt-1 text-xs text-amber-700">Nu există serii. Configurează în Setări.</p>
            )}
          </Field>
        )}
        <DateInputField
          id="incasare-data"
          label="Data emitere *"
          value={form.dataEmitere}
          onChange={(v) => set('dataEmitere', v)}
        />
        <Field id="incasare-platitor" label="Plătitor *">
          <PartnerSearch
            id="incasare-platitor"
            value={form.platitor}
            firmaId={firmaId}
            limit={15}
            placeholder="Caută sau scrie numele plătitorului..."
            onType={onPayerName}
            onPick={(p) =>
              p && setForm((f) => ({ ...f, platitor: p.denumire, cuiPlatitor: p.cui ?? '', partenerId: p.id }))
            }
          />
        </Field>
        <InputField
          id="incasare-cui"
          label="CUI plătitor"
          type="text"
          placeholder="CUI (opțional)"
          value={form.cuiPlatitor}
          onChange={(v) => setForm((f) => ({ ...f, cuiPlatitor: v, partenerId: null }))}
        />
        <Field id="incasare-suma" label="Sumă *">
          <NumberField
            id="incasare-suma"
            label="Sumă"
            maxDecimals={2}
            placeholder="0,00"
            value={form.suma}
            onChange={onAmount}
            className={inputClass}
          />
        </Field>
        <CodeSelect
          id="incasare-moneda"
          label="Monedă"
          value={form.moneda}
          codes={RECEIPT_CURRENCIES}
          onChange={onCurrency}
        />
        {bank && (
          <>
            <InputField
              id="incasare-nrdoc"
              label="Nr. document *"
              type="text"
              placeholder={form.modPlata === 'OP' ? 'Nr. OP' : 'Ref. transfer'}
              value={form.numarDocument}
              onChange={(v) => set('numarDocument', v)}
            />
            <DateInputField
              id="incasare-datadoc"
              label="Data document *"
              value={form.dataDocument}
              onChange={(v) => set('dataDocument', v)}
            />
          </>
        )}
        <InputField
          id="incasare-reprezentand"
          label="Reprezentând"
          className="md:col-span-2 lg:col-span-3"
          type="text"
          placeholder="Contravaloare servicii / marfă..."
          value={form.reprezentand}
          onChange={(v) => setForm((f) => ({ ...f, reprezentand: v, reprezentandTyped: true }))}
        />
      </div>

      {visible.length > 0 && (
        <div className="mt-4">
          <h3 className="mb-2 text-sm font-semibold">{`Facturi neplătite — ${form.platitor}`}</h3>
          <div ref={allocationBox} className="max-h-80 overflow-auto">
            <table className="w-full text-left text-sm" data-testid="allocation-table">
              <thead className="sticky top-0 z-10 border-b border-gray-200 bg-gray-50 text-xs text-gray-500">
                <tr>
                  <th className="w-8 px-2 py-1" />
                  <th className="px-2 py-1">Serie-Nr</th>
                  <th className="px-2 py-1">Client</th>
                  <th className="px-2 py-1 text-right">Total</th>
                  <th className="px-2 py-1 text-right">Rest de plată</th>
                  <th className="w-40 px-2 py-1">Sumă alocată</th>
                </tr>
              </thead>
              <tbody>
                <VirtualBody
                  box={allocationBox}
                  items={visible}
                  render={(r, _index, measure) => {
                    const label = `${r.seria}-${r.numar}`;
                    return (
                      <tr key={r.facturaId} ref={measure} data-invoice={label} className="border-b border-gray-100">
                        <td className="px-2 py-1">
                          <input
                            type="checkbox"
                            aria-label={`Alocă ${label}`}
                            checked={r.checked}
                            onChange={(e) => manual(checkRow(rows, r.facturaId, e.target.checked))}
                          />
                        </td>
                        <td className="px-2 py-1">{label}</td>
                        <td className="px-2 py-1">{r.partener}</td>
                        <td className="px-2 py-1 text-right tabular-nums">{formatMoney(r.total, r.moneda)}</td>
                        <td className="px-2 py-1 text-right tabular-nums text-orange-600">
                          {formatMoney(r.rest, r.moneda)}
                        </td>
                        <td className="px-2 py-1">
                          <NumberField
                            label={`Sumă alocată ${label}`}
                            ariaLabel={`Sumă alocată ${label}`}
                            maxDecimals={2}
                            placeholder="0,00"
                            value={r.suma}
                            onChange={(text) => manual(typeRowAmount(rows, r.facturaId, text))}
                            className="w-full rounded border border-gray-300 px-2 py-1 text-sm"
                          />
                        </td>
                      </tr>
                    );
                  }}
                />
              </tbody>
              <tfoot>
                <tr className="font-semibold">
                  <td colSpan={5} className="px-2 py-1 text-right">
                    Total alocat:
                  </td>
                  <td className="px-2 py-1 tabular-nums" data-testid="allocated-total">
                    {formatMoney(allocatedTotal(rows, form.platitor, form.cuiPlatitor, scope), form.moneda)}
                  </td>
                </tr>
              </tfoot>
            </table>
          </div>
        </div>
      )}

      <div className="mt-4 flex gap-2">
        <button type="button" onClick={onSave} disabled={saving} className={primaryButton}>
          {isNew ? 'Emite' : 'Salvează'}
        </button>
        <button type="button" onClick={() => void unsaved.leave(onExit)} className={secondaryButton}>
          Ieșire
        </button>
      </div>
    </div>
  );
}
