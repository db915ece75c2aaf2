import type { Dispatch, SetStateAction } from 'react';
import type { Serie, UnitateMasura } from '../../api/types';
import { ArticleAutocomplete, UnitAutocomplete, articleVatCode } from '../../lib/Autocomplete';
import { DateInputField } from '../../lib/LabelledField';
import { formatMoney } from '../../lib/money';
import { NumberField } from '../../lib/NumberField';
import { formatNumberInput, formatNumberRo } from '../../lib/numbers';
import { CodeSelect, Field, InputField, inputClass, primaryButton, secondaryButton } from './parts';
import { PartnerSearch } from './PartnerSearch';
import {
  PRICE_DECIMALS,
  PROFORMA_CURRENCIES,
  PROFORMA_VAT_CHOICES,
  QUANTITY_DECIMALS,
  emptyProformaLine,
  formLineAmounts,
  formTotals,
  proposeNumber,
  type ProformaForm as Form,
  type ProformaFormLine,
} from './proformaRules';
import { useUnsavedChanges } from '../../lib/unsavedChanges';

const cellInput = 'w-full rounded border border-gray-300 px-2 py-1 text-sm';

export function ProformaForm({
  form,
  setForm,
  editing,
  vatPayer,
  series,
  firmaId,
  units,
  saving,
  onSave,
  onExit,
}: {
  form: Form;
  setForm: Dispatch<SetStateAction<Form>>;
  editing: boolean;
  vatPayer: boolean;
  series: readonly Serie[];
  /** The company whose clients and articles the suggestion lists offer. */
  firmaId: number;
  units: readonly UnitateMasura[];
  saving: boolean;
  onSave: () => void;
  onExit: () => void;
}) {
  const unsaved = useUnsavedChanges();
  const set = <K extends keyof Form>(key: K, value: Form[K]) => setForm((f) => ({ ...f, [key]: value }));
  const setLine = (index: number, change: Partial<ProformaFormLine>) =>
    setForm((f) => ({ ...f, lines: f.lines.map((l, i) => (i === index ? { ...l, ...change } : l)) }));

  const chooseSeries = (value: string) => {
    const chosen = series.find((s) => String(s.id) === value);
    setForm((f) => ({
      ...f,
      serieId: chosen?.id ?? null,
      // An edited proforma keeps its number whatever series is chosen.
      numar: chosen && !editing ? String(proposeNumber(chosen)) : f.numar,
    }));
  };

  const totals = formTotals(form.lines, vatPayer);
  const money = (n: number) => formatMoney(n, form.moneda);

  return (
    <div
      data-testid="proforma-form"
      onInput={unsaved.onInput}
      className="rounded-lg border border-gray-200 bg-white p-4 shadow-sm"
    >
      <h2 className="mb-3 text-lg font-semibold">{editing ? 'Editare proformă' : 'Proformă nouă'}</h2>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2 lg:grid-cols-4">
        <Field id="proforma-client" label="Client" className="lg:col-span-2">
          <PartnerSearch
            id="proforma-client"
            value={form.partnerSearch}
            firmaId={firmaId}
            limit={20}
            placeholder="Caută client..."
            noneLabel="— Fără client —"
            onType={(text) => setForm((f) => ({ ...f, partnerSearch: text, partenerId: null }))}
            onPick={(p) => setForm((f) => ({ ...f, partenerId: p?.id ?? null, partnerSearch: p?.denumire ?? '' }))}
          />
        </Field>
        <Field id="proforma-serie" label="Serie *">
          <select
            id="proforma-serie"
            value={form.serieId === null ? '' : String(form.serieId)}
            onChange={(e) => chooseSeries(e.target.value)}
            className={inputClass}
          >
            <option value="">-- Selectează seria --</option>
            {series.map((s) => (
              <option key={s.id} value={s.id}>
                {s.serie}
                {s.implicita ? ' (implicită)' : ''}
              </option>
            ))}
          </select>
          {series.length === 0 && (
            <p className="mt-1 text-xs text-amber-700">Nu există serii de proforme. Configurează în Setări.</p>
          )}
        </Field>
        <InputField
          id="proforma-numar"
          label="Număr *"
          inputMode="numeric"
          autoComplete="off"
          value={form.numar}
          onChange={(v) => set('numar', v)}
        />
        <DateInputField
          id="proforma-data"
          label="Data emiterii *"
          value={form.dataEmitere}
          onChange={(v) => set('dataEmitere', v)}
        />
        <DateInputField
          id="proforma-scadenta"
          label="Data scadenței"
          value={form.dataScadenta}
          onChange={(v) => set('dataScadenta', v)}
        />
        <CodeSelect
          id="proforma-moneda"
          label="Monedă"
          value={form.moneda}
          codes={PROFORMA_CURRENCIES}
          onChange={(code) => set('moneda', code)}
        />
        <InputField
          id="proforma-observatii"
          label="Observații"
          type="text"
          placeholder="Observații opționale..."
          value={form.observatii}
          onChange={(v) => set('observatii', v)}
        />
      </div>

      <h3 className="mb-2 mt-4 text-sm font-semibold">Linii proformă</h3>
      <div className="overflow-x-auto">
        <table className="w-full text-left text-sm" data-testid="proforma-lines">
          <thead className="border-b border-gray-200 bg-gray-50 text-xs text-gray-500">
            <tr>
              <th className="px-2 py-1">Denumire *</th>
              <th className="w-28 px-2 py-1">U.M.</th>
              <th className="w-24 px-2 py-1">Cantitate</th>
              <th className="w-28 px-2 py-1">Preț unitar</th>
              {vatPayer && <th className="w-36 px-2 py-1">Cotă TVA</th>}
              <th className="w-24 px-2 py-1 text-right">Valoare</th>
              {vatPayer && <th className="w-24 px-2 py-1 text-right">TVA</th>}
              <th className="w-16 px-2 py-1" />
            </tr>
          </thead>
          <tbody>
            {form.lines.map((line, index) => {
              const amounts = formLineAmounts(line, vatPayer);
              return (
                <tr key={index} className="border-b border-gray-100">
                  <td className="px-2 py-1">
                    <ArticleAutocomplete
                      firmaId={firmaId}
                      value={line.denumire}
                      ariaLabel={`Denumire linia ${index + 1}`}
                      placeholder="Descriere serviciu/produs"
                      onChange={(text) => setLine(index, { denumire: text })}
                      onSelect={(a) =>
                        setLine(index, {
                          denumire: a.denumire,
                          um: a.um,
                          pret_unitar: formatNumberInput(a.pret, 2, PRICE_DECIMALS),
                          ...(articleVatCode(a) !== null ? { cota_tva: articleVatCode(a) as string } : {}),
                        })
                      }
                    />
                  </td>
                  <td className="px-2 py-1">
                    {units.length > 0 ? (
                      <UnitAutocomplete
                        units={units}
                        value={line.um}
                        ariaLabel={`U.M. linia ${index + 1}`}
                        onChange={(text) => setLine(index, { um: text })}
                        onSelect={(u) => setLine(index, { um: u.denumire })}
                      />
                    ) : (
                      <input
                        type="text"
                        aria-label={`U.M. linia ${index + 1}`}
                        value={line.um}
                        onChange={(e) => setLine(index, { um: e.target.value })}
                        className={cellInput}
                      />
                    )}
                  </td>
                  <td className="px-2 py-1">
                    <NumberField
                      label={`Cantitate linia ${index + 1}`}
                      ariaLabel={`Cantitate linia ${index + 1}`}
                      maxDecimals={QUANTITY_DECIMALS}
                      allowNegative
                      value={line.cantitate}
                      onChange={(text) => setLine(index, { cantitate: text })}
                      className={cellInput}
                    />
                  </td>
                  <td className="px-2 py-1">
                    <NumberField
                      label={`Preț unitar linia ${index + 1}`}
                      ariaLabel={`Preț unitar linia ${index + 1}`}
                      maxDecimals={PRICE_DECIMALS}
                      allowNegative
                      placeholder="0,00"
                      value={line.pret_unitar}
                      onChange={(text) => setLine(index, { pret_unitar: text })}
                      className={cellInput}
                    />
                  </td>
                  {vatPayer && (
                    <td className="px-2 py-1">
                      <select
                        aria-label={`Cotă TVA linia ${index + 1}`}
                        value={line.cota_tva}
                        onChange={(e) => setLine(index, { cota_tva: e.target.value })}
                        className={cellInput}
                      >
                        {PROFORMA_VAT_CHOICES.map((c) => (
                          <option key={c.value} value={c.value}>
                            {c.label}
                          </option>
                        ))}
                      </select>
                    </td>
                  )}
                  <td className="px-2 py-1 text-right tabular-nums">{formatNumberRo(amounts.value, 2, 2)}</td>
                  {vatPayer && (
                    <td className="px-2 py-1 text-right tabular-nums">{formatNumberRo(amounts.vat, 2, 2)}</td>
                  )}
                  <td className="px-2 py-1">
                    <button
                      type="button"
                      disabled={form.lines.length === 1}
                      onClick={() => setForm((f) => ({ ...f, lines: f.lines.filter((_, i) => i !== index) }))}
                      className="rounded px-2 py-1 text-xs text-red-700 hover:bg-red-50 disabled:opacity-40"
                    >
                      Șterge
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
      <button
        type="button"
        onClick={() => setForm((f) => ({ ...f, lines: [...f.lines, emptyProformaLine()] }))}
        className="mt-2 text-sm font-medium text-blue-700 hover:underline"
      >
        + Adaugă linie
      </button>

      <div className="mt-4 flex justify-end">
        <dl data-testid="proforma-totals" className="w-72 space-y-1 rounded bg-gray-50 p-3 text-sm">
          {vatPayer ? (
            <>
              <div className="flex justify-between">
                <dt>Total fără TVA:</dt>
                <dd className="tabular-nums">{money(totals.base)}</dd>
              </div>
              <div className="flex justify-between">
                <dt>TVA:</dt>
                <dd className="tabular-nums">{money(totals.vat)}</dd>
              </div>
              <div className="flex justify-between font-semibold">
                <dt>Total cu TVA:</dt>
                <dd className="tabular-nums">{money(totals.total)}</dd>
              </div>
            </>
          ) : (
            <div className="flex justify-between font-semibold">
              <dt>Total de plată:</dt>
              <dd className="tabular-nums">{money(totals.base)}</dd>
            </div>
          )}
        </dl>
      </div>

      <div className="mt-4 flex gap-2">
        <button type="button" onClick={onSave} disabled={saving} className={primaryButton}>
          {saving ? 'Se salvează...' : editing ? 'Actualizează' : 'Salvează proforma'}
        </button>
        <button type="button" onClick={() => void unsaved.leave(onExit)} className={secondaryButton}>
          Ieșire
        </button>
      </div>
    </div>
  );
}
