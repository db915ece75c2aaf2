import { useState } from 'react';
import { refusalText } from '../../lib/refusals';
import { useCreateUnitateMasura, useDeleteUnitateMasura, useUpdateUnitateMasura } from '../../api/mutations';
import { useUnitatiMasura } from '../../api/queries';
import type { UnitateMasura } from '../../api/types';
import { wrapAnywhere } from '../../lib/controls';
import {
  InputField,
  SettingsCard,
  SettingsTable,
  SwitchAndDeleteCells,
  primaryButton,
  switchAndDelete,
  useSectionOutcome,
} from './parts';

/** The installation's units of measure, the same for every company. */
export function UnitsSection() {
  const units = useUnitatiMasura();
  const createUnit = useCreateUnitateMasura();
  const updateUnit = useUpdateUnitateMasura();
  const deleteUnit = useDeleteUnitateMasura();
  const message = useSectionOutcome('unitati');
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

  const { onToggle, onDelete } = switchAndDelete<UnitateMasura>({
    message,
    update: updateUnit.mutateAsync,
    remove: deleteUnit.mutateAsync,
    question: (unit) => `Ștergi unitatea de măsură ${unit.cod} (${unit.denumire})?`,
    deleted: 'Unitate de măsură ștearsă.',
  });

  const list = units.data ?? [];
  return (
    <SettingsCard id="settings-um" message={message} title="Unități de măsură">
      <p className="mb-3 text-sm text-gray-600">
        Unitățile de măsură sunt globale, disponibile pentru toate firmele. Codul trebuie să fie codul UBL (UN/ECE Rec
        20).
      </p>
      <div className="mb-4 flex flex-wrap items-end gap-3">
        <InputField
          id="um-cod"
          label="Cod UBL"
          className="w-28"
          type="text"
          maxLength={5}
          placeholder="Ex: H87"
          value={cod}
          onChange={(text) => setCod(text.toUpperCase())}
        />
        <InputField
          id="um-denumire"
          label="Denumire"
          className="w-56"
          type="text"
          placeholder="Ex: Bucată"
          value={denumire}
          onChange={setDenumire}
        />
        <button type="button" onClick={onAdd} disabled={createUnit.isPending} className={primaryButton}>
          Adaugă
        </button>
      </div>
      <SettingsTable
        headers={['Cod UBL', 'Denumire', 'Activă', 'Acțiuni']}
        hasRows={list.length > 0}
        loadingText="Se încarcă unitățile de măsură..."
      >
        {list.map((unit) => (
          <tr key={unit.id} className="border-b border-gray-100">
            <td className="py-2 font-mono">{unit.cod}</td>
            <td className={`py-2 ${wrapAnywhere}`}>{unit.denumire}</td>
            <SwitchAndDeleteCells
              active={unit.activa}
              onToggle={() => onToggle(unit)}
              onDelete={() => onDelete(unit)}
            />
          </tr>
        ))}
      </SettingsTable>
    </SettingsCard>
  );
}
