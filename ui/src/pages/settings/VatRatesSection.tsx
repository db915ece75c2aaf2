import { useState } from 'react';
import { errorText } from '../../api/invoke';
import { refusalText } from '../../lib/refusals';
import { useCreateCotaTva, useDeleteCotaTva, useUpdateCotaTva } from '../../api/mutations';
import { useCoteTva } from '../../api/queries';
import type { Company, CotaTva } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { smallDangerButton, wrapAnywhere } from '../../lib/controls';
import { useOutcome } from '../../lib/MessageArea';
import { ActivePill, SettingsCard, inputClass, labelClass, primaryButton } from './parts';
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
  const message = useOutcome();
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

  const onToggle = async (rate: CotaTva) => {
    try {
      await updateRate.mutateAsync({ id: rate.id, data: { activa: !rate.activa } });
    } catch (error) {
      message.fail(`Eroare: ${errorText(error)}`);
    }
  };

  const onDelete = async (rate: CotaTva) => {
    if (!(await confirmAction(`Ștergi cota ${rate.cod}?`, 'Confirmare ștergere'))) return;
    try {
      await deleteRate.mutateAsync(rate.id);
      message.ok('Cotă ștearsă.');
    } catch (error) {
      message.fail(`Eroare: ${errorText(error)}`);
    }
  };

  const list = rates.data ?? [];
  return (
    <SettingsCard id="settings-cote" message={message} title={`Cote TVA (${company.denumire})`}>
      <p className="mb-3 text-sm text-gray-600">
        Cotele TVA disponibile pentru facturi, proforme și articole. Se creează automat la prima utilizare.
      </p>
      <div className="mb-4 flex flex-wrap items-end gap-3">
        <div className="w-24">
          <label htmlFor="cota-cod" className={labelClass}>
            Cod
          </label>
          <input
            id="cota-cod"
            type="text"
            maxLength={5}
            placeholder="Ex: 21"
            value={cod}
            onChange={(e) => setCod(e.target.value)}
            className={inputClass}
          />
        </div>
        <div className="w-48">
          <label htmlFor="cota-denumire" className={labelClass}>
            Denumire
          </label>
          <input
            id="cota-denumire"
            type="text"
            placeholder="TVA 21%"
            value={denumire}
            onChange={(e) => setDenumire(e.target.value)}
            className={inputClass}
          />
        </div>
        <div className="w-28">
          <label htmlFor="cota-procent" className={labelClass}>
            Procent (%)
          </label>
          <NumberField
            id="cota-procent"
            label="Procent (%)"
            maxDecimals={2}
            placeholder="21"
            value={procent}
            onChange={setProcent}
            className={inputClass}
          />
        </div>
        <div className="w-24">
          <label htmlFor="cota-ubl" className={labelClass}>
            Cod UBL
          </label>
          <select id="cota-ubl" value={codUbl} onChange={(e) => setCodUbl(e.target.value)} className={inputClass}>
            {UBL_CODES.map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
        </div>
        <button type="button" onClick={onAdd} disabled={createRate.isPending} className={primaryButton}>
          Adaugă
        </button>
      </div>
      {list.length > 0 ? (
        <table className="w-full text-left text-sm">
          <thead className={`border-b border-gray-200 text-xs uppercase text-gray-500 ${wrapAnywhere}`}>
            <tr>
              <th className="py-2">Cod</th>
              <th className="py-2">Denumire</th>
              <th className="py-2">Procent</th>
              <th className="py-2">UBL</th>
              <th className="py-2">Activă</th>
              <th className="py-2">Acțiuni</th>
            </tr>
          </thead>
          <tbody>
            {list.map((rate) => (
              <tr key={rate.id} className="border-b border-gray-100">
                <td className={`py-2 font-medium ${wrapAnywhere}`}>{rate.cod}</td>
                <td className={`py-2 ${wrapAnywhere}`}>{rate.denumire}</td>
                <td className="py-2">{`${formatNumberRo(rate.procent, 0, 2)}%`}</td>
                <td className="py-2">{rate.cod_ubl}</td>
                <td className="py-2">
                  <ActivePill active={rate.activa} onClick={() => onToggle(rate)} />
                </td>
                <td className="py-2">
                  <button type="button" onClick={() => onDelete(rate)} className={smallDangerButton}>
                    Șterge
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : (
        <p className="text-sm text-gray-500">Se încarcă cotele TVA...</p>
      )}
    </SettingsCard>
  );
}
