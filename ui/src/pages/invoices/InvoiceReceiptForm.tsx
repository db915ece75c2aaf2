import { useEffect, useRef, type FormEvent } from 'react';
import { errorText } from '../../api/invoke';
import { useCreateChitanta } from '../../api/mutations';
import type { Chitanta, Invoice, Serie } from '../../api/types';
import { inputClass, primaryButton, secondaryButton } from '../../lib/controls';
import { Field, InputField } from '../../lib/LabelledField';
import { DateInputField } from '../../lib/LabelledField';
import { NumberField } from '../../lib/NumberField';
import { receiptPaymentModes } from '../../lib/options';
import { useUnsavedChanges } from '../../lib/unsavedChanges';
import { receiptCheck, receiptRequest, receiptSeriesLabel, type ReceiptForm } from './detailRules';

/**
 * The receipt issued from the invoice's screen, for the invoice's own company. `combined` (kept by the screen across
 * openings) asks for the invoice and its new receipt in one PDF once the receipt is issued.
 */
export function InvoiceReceiptForm({
  invoice,
  form,
  series,
  combined,
  canIssue,
  onChange,
  onCombinedChange,
  onRefused,
  onIssued,
  onClose,
}: {
  invoice: Invoice;
  form: ReceiptForm;
  series: Serie[];
  combined: boolean;
  canIssue: boolean;
  onChange: (form: ReceiptForm) => void;
  onCombinedChange: (combined: boolean) => void;
  onRefused: (text: string) => void;
  onIssued: (created: Chitanta) => Promise<void>;
  onClose: () => void;
}) {
  const createReceipt = useCreateChitanta();
  // The receipt is the invoice's company's, whichever company is active: a switch leaves the form open.
  const unsaved = useUnsavedChanges({ companyBound: false });
  const close = () => void unsaved.leave(onClose);

  // The form opens at the foot of the screen, usually below the window's edge: bring it into view.
  const formRef = useRef<HTMLFormElement>(null);
  useEffect(() => {
    formRef.current?.scrollIntoView?.({ block: 'nearest' });
  }, []);

  const issue = async (event: FormEvent) => {
    event.preventDefault();
    if (!canIssue) return;
    const refused = receiptCheck(form);
    if (refused) {
      onRefused(refused);
      return;
    }
    let created: Chitanta;
    try {
      created = await createReceipt.mutateAsync(receiptRequest(invoice.firma_id, invoice, form));
    } catch (e) {
      onRefused(`Eroare emitere chitanță: ${errorText(e)}`);
      return;
    }
    unsaved.saved();
    await onIssued(created);
  };

  return (
    <form
      ref={formRef}
      onSubmit={issue}
      onInput={unsaved.onInput}
      aria-label="Emitere chitanță"
      // Its border alone sets it apart: a blurred shadow around a box this large is slow to paint in software.
      className="space-y-3 rounded-lg border border-blue-200 bg-white p-4"
    >
      <div className="flex items-center justify-between">
        <h2 className="font-semibold">Emitere chitanță</h2>
        <button type="button" aria-label="Închide" onClick={close} className="text-xl">
          ×
        </button>
      </div>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
        <Field id="chitanta-serie" label="Serie chitanță *">
          <select
            id="chitanta-serie"
            className={inputClass}
            value={form.serie_id ?? ''}
            onChange={(e) => onChange({ ...form, serie_id: e.target.value === '' ? null : Number(e.target.value) })}
          >
            <option value="">-- Selectează --</option>
            {series.map((s) => (
              <option key={s.id} value={s.id}>
                {receiptSeriesLabel(s)}
              </option>
            ))}
          </select>
        </Field>
        <Field id="chitanta-suma" label={`Sumă (${invoice.moneda}) *`}>
          <NumberField
            id="chitanta-suma"
            label="Sumă"
            maxDecimals={2}
            className={inputClass}
            value={form.suma}
            onChange={(text) => onChange({ ...form, suma: text })}
          />
        </Field>
        <InputField
          id="chitanta-platitor"
          label="Plătitor *"
          type="text"
          value={form.platitor}
          onChange={(text) => onChange({ ...form, platitor: text })}
        />
        <InputField
          id="chitanta-cui"
          label="CUI plătitor"
          type="text"
          placeholder="Opțional"
          value={form.cui_platitor}
          onChange={(text) => onChange({ ...form, cui_platitor: text })}
        />
        <Field id="chitanta-mod-plata" label="Mod plată">
          <select
            id="chitanta-mod-plata"
            className={inputClass}
            value={form.mod_plata}
            onChange={(e) => onChange({ ...form, mod_plata: e.target.value })}
          >
            {receiptPaymentModes.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
        </Field>
        <DateInputField
          id="chitanta-data"
          label="Data"
          value={form.data_emitere}
          onChange={(value) => onChange({ ...form, data_emitere: value })}
        />
        <InputField
          id="chitanta-reprezentand"
          label="Reprezentând"
          className="md:col-span-2"
          type="text"
          value={form.reprezentand}
          onChange={(text) => onChange({ ...form, reprezentand: text })}
        />
      </div>
      <label className="flex items-center gap-2 text-sm">
        <input type="checkbox" checked={combined} onChange={(e) => onCombinedChange(e.target.checked)} />
        Generează PDF factură + chitanță
      </label>
      <div className="flex gap-2">
        <button type="submit" disabled={createReceipt.isPending} className={primaryButton}>
          {createReceipt.isPending ? 'Se salvează...' : 'Emite chitanță'}
        </button>
        <button type="button" className={secondaryButton} onClick={close}>
          Ieșire
        </button>
      </div>
    </form>
  );
}
