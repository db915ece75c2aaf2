import { useState } from 'react';
import { refusalText } from '../../lib/refusals';
import { useCreateCotaTva, useDeleteCotaTva, useUpdateCotaTva } from '../../api/mutations';
import { useCoteTva } from '../../api/queries';
import type { Company, CotaTva } from '../../api/types';
import { wrapAnywhere } from '../../lib/controls';
import {
  Field,
  InputField,
  SettingsCard,
  SettingsTable,
  SwitchAndDeleteCells,
  inputClass,
  primaryButton,
  switchAndDelete,
  useSectionOutcome,
} from './parts';
import { NumberField } from '../../lib/NumberField';
import { formatNumberRo, readNumberField } from '../../lib/numbers';

const UBL_CODES = ['S', 'Z', 'E', 'AE'] as const;

/** The typed percentage ("11,5" or "11.5"); an empty input counts as 0, a text that is not a number is refused. */
export function percentOf(text: string): { ok: true; value: number } | { ok: false; message: string } {
  const reading = readNumberField(text, { label: 'Procent (%)', maxDecimals: 2, optional: true });
  return reading.ok ? { ok: true, value: reading.value ?? 0 } : reading;
}

/** The active company's VAT rates. Its first listing creates the company's default rates in the core. */
export function VatRatesSection({ company }: { company: Company }) {
  const rates = useCoteTva(company.id);
  const createRate = useCreateCotaTva();
  const updateRate = useUpdateCotaTva();
  const deleteRate = useDeleteCotaTva();
  const message = useSectionOutcome(`cote-${company.id}`);
  const [cod, setCod] = useState('');
  const [denumire, setDenumire] = useState('');
  const [procent, setProcent] = useState('');
  const [codUbl, setCodUbl] = useState<string>('S');

  const onAdd = async () => {
    const code = cod.trim();
    const name = denumire.trim();
    if (code === '' || name === '') return;
    const percent = percentOf(procent);
    if (!percent.ok) {
      message.fail(percent.message);
      return;
    }
    try {
      await createRate.mutateAsync({
        firma_id: company.id,
        cod: code,
        denumire: name,
        procent: percent.value,
        cod_ubl: codUbl,
      });
      setCod('');
      setDenumire('');
      setProcent('');
      setCodUbl('S');
      message.ok('Cotă TVA adăugată.');
    } catch (error) {
      message.fail(`Eroare: ${refusalText(error, { duplicate: `Cota TVA cu codul ${code} există deja.` })}`);
    }
  };

  const { onToggle, onDelete } = switchAndDelete<CotaTva>({
    message,
    update: updateRate.mutateAsync,
    remove: deleteRate.mutateAsync,
    question: (rate) => `Ștergi cota ${rate.cod}?`,
    deleted: 'Cotă ștearsă.',
  });

  const list = rates.data ?? [];
  return (
    <SettingsCard id="settings-cote" message={message} title={`Cote TVA (${company.denumire})`}>
      <p className="mb-3 text-sm text-gray-600">
        Cotele TVA disponibile pentru facturi, proforme și articole. Se creează automat la prima utilizare.
      </p>
      <div className="mb-4 flex flex-wrap items-end gap-3">
        <InputField
          id="cota-cod"
          label="Cod"
          className="w-24"
          type="text"
          maxLength={5}
          placeholder="Ex: 21"
          value={cod}
          onChange={setCod}
        />
        <InputField
          id="cota-denumire"
          label="Denumire"
          className="w-48"
          type="text"
          placeholder="TVA 21%"
          value={denumire}
          onChange={setDenumire}
        />
        <Field id="cota-procent" label="Procent (%)" className="w-28">
          <NumberField
            id="cota-procent"
            label="Procent (%)"
            maxDecimals={2}
            placeholder="21"
            value={procent}
            onChange={setProcent}
            className={inputClass}
          />
        </Field>
        <Field id="cota-ubl" label="Cod UBL" className="w-24">
          <select id="cota-ubl" value={codUbl} onChange={(e) => setCodUbl(e.target.value)} className={inputClass}>
            {UBL_CODES.map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
        </Field>
        <button type="button" onClick={onAdd} disabled={createRate.isPending} className={primaryButton}>
          Adaugă
        </button>
      </div>
      <SettingsTable
        headers={['Cod', 'Denumire', 'Procent', 'UBL', 'Activă', 'Acțiuni']}
        hasRows={list.length > 0}
        loadingText="Se încarcă cotele TVA..."
      >
        {list.map((rate) => (
          <tr key={rate.id} className="border-b border-gray-100">
            <td className={`py-2 font-medium ${wrapAnywhere}`}>{rate.cod}</td>
            <td className={`py-2 ${wrapAnywhere}`}>{rate.denumire}</td>
            <td className="py-2">{`${formatNumberRo(rate.procent, 0, 2)}%`}</td>
            <td className="py-2">{rate.cod_ubl}</td>
            <SwitchAndDeleteCells
              active={rate.activa}
              onToggle={() => onToggle(rate)}
              onDelete={() => onDelete(rate)}
            />
          </tr>
        ))}
      </SettingsTable>
    </SettingsCard>
  );
}
