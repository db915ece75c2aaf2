import { DateInputField } from '../../lib/LabelledField';
import { NumberField } from '../../lib/NumberField';
import { useUnsavedChanges } from '../../lib/unsavedChanges';
import { CodeSelect, Field, InputField, PaymentModeSelect, inputClass, primaryButton, secondaryButton } from './parts';
import { RECEIPT_CURRENCIES, type ReceiptForm } from './receiptRules';

/** The receipt detail's edit panel: the descriptive fields only; series, number and allocations stay as issued. */
export function ReceiptEditPanel({
  form,
  setForm,
  saving,
  onSave,
  onClose,
}: {
  form: ReceiptForm;
  setForm: (change: (f: ReceiptForm) => ReceiptForm) => void;
  saving: boolean;
  onSave: () => void;
  onClose: () => void;
}) {
  // The receipt stays on screen when the active company changes, and the panel with it: only leaving it drops the
  // typing.
  const unsaved = useUnsavedChanges({ companyBound: false });
  const close = () => void unsaved.leave(onClose);
  const set = <K extends keyof ReceiptForm>(key: K, value: ReceiptForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  const text = (id: string, label: string, key: 'platitor' | 'cuiPlatitor' | 'reprezentand') => (
    <InputField id={id} label={label} type="text" value={form[key]} onChange={(v) => set(key, v)} />
  );
  return (
    <div
      data-testid="receipt-edit"
      onInput={unsaved.onInput}
      className="rounded-lg border border-gray-200 bg-white p-4 shadow-sm"
    >
      <div className="mb-3 flex items-center justify-between">
        <h2 className="text-lg font-semibold">Editare încasare</h2>
        <button type="button" aria-label="Închide" onClick={close} className="px-1 text-lg leading-none text-gray-500">
          ×
        </button>
      </div>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
        <DateInputField
          id="detaliu-data"
          label="Data emitere"
          value={form.dataEmitere}
          onChange={(v) => set('dataEmitere', v)}
        />
        {text('detaliu-platitor', 'Plătitor *', 'platitor')}
        {text('detaliu-cui', 'CUI plătitor', 'cuiPlatitor')}
        <Field id="detaliu-suma" label="Suma *">
          <NumberField
            id="detaliu-suma"
            label="Suma"
            maxDecimals={2}
            allowNegative
            value={form.suma}
            onChange={(v) => set('suma', v)}
            className={inputClass}
          />
        </Field>
        <PaymentModeSelect id="detaliu-mod" value={form.modPlata} onChange={(mode) => set('modPlata', mode)} />
        <CodeSelect
          id="detaliu-moneda"
          label="Moneda"
          value={form.moneda}
          codes={RECEIPT_CURRENCIES}
          onChange={(code) => set('moneda', code)}
        />
        <div className="md:col-span-3">{text('detaliu-reprezentand', 'Reprezentând', 'reprezentand')}</div>
      </div>
      <div className="mt-4 flex gap-2">
        <button type="button" onClick={onSave} disabled={saving} className={primaryButton}>
          {saving ? 'Se salvează...' : 'Salvează'}
        </button>
        <button type="button" onClick={close} className={secondaryButton}>
          Ieșire
        </button>
      </div>
    </div>
  );
}
