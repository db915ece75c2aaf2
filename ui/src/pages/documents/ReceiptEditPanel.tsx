import { CodeSelect, Field, inputClass, primaryButton, secondaryButton } from './parts';
import { RECEIPT_CURRENCIES, receiptPaymentModes, type ReceiptForm } from './receiptRules';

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
  const set = <K extends keyof ReceiptForm>(key: K, value: ReceiptForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  const text = (id: string, label: string, key: 'platitor' | 'cuiPlatitor' | 'reprezentand') => (
    <Field id={id} label={label}>
      <input id={id} type="text" value={form[key]} onChange={(e) => set(key, e.target.value)} className={inputClass} />
    </Field>
  );
  return (
    <div data-testid="receipt-edit" className="rounded-lg border border-gray-200 bg-white p-4 shadow-sm">
      <div className="mb-3 flex items-center justify-between">
        <h2 className="text-lg font-semibold">Editare încasare</h2>
        <button
          type="button"
          aria-label="Închide"
          onClick={onClose}
          className="px-1 text-lg leading-none text-gray-500"
        >
          ×
        </button>
      </div>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
        <Field id="detaliu-data" label="Data emitere">
          <input
            id="detaliu-data"
            type="date"
            value={form.dataEmitere}
            onChange={(e) => set('dataEmitere', e.target.value)}
            className={inputClass}
          />
        </Field>
        {text('detaliu-platitor', 'Plătitor *', 'platitor')}
        {text('detaliu-cui', 'CUI plătitor', 'cuiPlatitor')}
        <Field id="detaliu-suma" label="Suma *">
          <input
            id="detaliu-suma"
            type="number"
            step={0.01}
            value={form.suma}
            onChange={(e) => set('suma', e.target.value)}
            className={inputClass}
          />
        </Field>
        <Field id="detaliu-mod" label="Mod plată">
          <select
            id="detaliu-mod"
            value={form.modPlata}
            onChange={(e) => set('modPlata', e.target.value)}
            className={inputClass}
          >
            {receiptPaymentModes.map((m) => (
              <option key={m.value} value={m.value}>
                {m.label}
              </option>
            ))}
          </select>
        </Field>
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
        <button type="button" onClick={onClose} className={secondaryButton}>
          Ieșire
        </button>
      </div>
    </div>
  );
}
