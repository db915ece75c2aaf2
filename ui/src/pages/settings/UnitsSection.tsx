import { useState } from 'react';
import { errorText } from '../../api/invoke';
import { refusalText } from '../../lib/refusals';
import { useCreateUnitateMasura, useDeleteUnitateMasura, useUpdateUnitateMasura } from '../../api/mutations';
import { useUnitatiMasura } from '../../api/queries';
import type { UnitateMasura } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { smallDangerButton, wrapAnywhere } from '../../lib/controls';
import { useOutcome } from '../../lib/MessageArea';
import { ActivePill, SettingsCard, inputClass, labelClass, primaryButton } from './parts';

/** The installation's units of measure, the same for every company. */
export function UnitsSection() {
  const units = useUnitatiMasura();
  const createUnit = useCreateUnitateMasura();
  const updateUnit = useUpdateUnitateMasura();
  const deleteUnit = useDeleteUnitateMasura();
  const message = useOutcome();
  const [cod, setCod] = useState('');
  const [denumire, setDenumire] = useState('');

  const onAdd = async () => {
    const code = cod.trim();
    const name = denumire.trim();
    if (code === '' || name === '') return;
    try {
      await createUnit.mutateAsync({ cod: code, denumire: name });
      setCod('');
      setDenumire('');
      message.ok('Unitate de măsură adăugată.');
    } catch (error) {
      message.fail(`Eroare: ${refusalText(error, { duplicate: `Unitatea de măsură cu codul ${code} există deja.` })}`);
    }
  };

  const onToggle = async (unit: UnitateMasura) => {
    try {
      await updateUnit.mutateAsync({ id: unit.id, data: { activa: !unit.activa } });
    } catch (error) {
      message.fail(`Eroare: ${errorText(error)}`);
    }
  };

  const onDelete = async (unit: UnitateMasura) => {
    const question = `Ștergi unitatea de măsură ${unit.cod} (${unit.denumire})?`;
    if (!(await confirmAction(question, 'Confirmare ștergere'))) return;
    try {
      await deleteUnit.mutateAsync(unit.id);
      message.ok('Unitate de măsură ștearsă.');
    } catch (error) {
      message.fail(`Eroare: ${errorText(error)}`);
    }
  };

  const list = units.data ?? [];
  return (
    <SettingsCard id="settings-um" message={message} title="Unități de măsură">
      <p className="mb-3 text-sm text-gray-600">
        Unitățile de măsură sunt globale, disponibile pentru toate firmele. Codul trebuie să fie codul UBL (UN/ECE Rec
        20).
      </p>
      <div className="mb-4 flex flex-wrap items-end gap-3">
        <div className="w-28">
          <label htmlFor="um-cod" className={labelClass}>
            Cod UBL
          </label>
          <input
            id="um-cod"
            type="text"
            maxLength={5}
            placeholder="Ex: H87"
            value={cod}
            onChange={(e) => setCod(e.target.value.toUpperCase())}
            className={inputClass}
          />
        </div>
        <div className="w-56">
          <label htmlFor="um-denumire" className={labelClass}>
            Denumire
          </label>
          <input
            id="um-denumire"
            type="text"
            placeholder="Ex: Bucată"
            value={denumire}
            onChange={(e) => setDenumire(e.target.value)}
            className={inputClass}
          />
        </div>
        <button type="button" onClick={onAdd} disabled={createUnit.isPending} className={primaryButton}>
          Adaugă
        </button>
      </div>
      {list.length > 0 ? (
        <table className="w-full text-left text-sm">
          <thead className={`border-b border-gray-200 text-xs uppercase text-gray-500 ${wrapAnywhere}`}>
            <tr>
              <th className="py-2">Cod UBL</th>
              <th className="py-2">Denumire</th>
              <th className="py-2">Activă</th>
              <th className="py-2">Acțiuni</th>
            </tr>
          </thead>
          <tbody>
            {list.map((unit) => (
              <tr key={unit.id} className="border-b border-gray-100">
                <td className="py-2 font-mono">{unit.cod}</td>
                <td className={`py-2 ${wrapAnywhere}`}>{unit.denumire}</td>
                <td className="py-2">
                  <ActivePill active={unit.activa} onClick={() => onToggle(unit)} />
                </td>
                <td className="py-2">
                  <button type="button" onClick={() => onDelete(unit)} className={smallDangerButton}>
                    Șterge
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : (
        <p className="text-sm text-gray-500">Se încarcă unitățile de măsură...</p>
      )}
    </SettingsCard>
  );
}
