import type { Serie } from '../../api/types';
import { inputClass, primaryButton, secondaryButton } from './parts';
import { chooseConversionSeries, type ConversionChoice } from './proformaRules';

/** The panel under a proforma's row that turns it into a fiscal invoice. */
export function ConversionPanel({
  label,
  series,
  choice,
  onChoice,
  busy,
  onCreate,
  onClose,
}: {
  label: string;
  series: readonly Serie[];
  choice: ConversionChoice;
  onChoice: (next: ConversionChoice) => void;
  busy: boolean;
  onCreate: () => void;
  onClose: () => void;
}) {
  return (
    <div data-testid="conversion-panel" className="space-y-3 border-l-4 border-green-500 bg-green-50 p-4">
      <div className="flex items-center justify-between">
        <h3 className="text-sm font-semibold text-green-900">{`Creare factură fiscală din proforma ${label}`}</h3>
        <button
          type="button"
          aria-label="Închide"
          onClick={onClose}
          className="px-1 text-lg leading-none text-gray-600"
        >
          ×
        </button>
      </div>
      <div className="grid max-w-xl grid-cols-2 gap-3">
        <div>
          <label htmlFor="conversie-serie" className="mb-1 block text-xs font-medium text-gray-600">
            Serie factură *
          </label>
          <select
            id="conversie-serie"
            value={choice.serieId === null ? '' : String(choice.serieId)}
            onChange={(e) =>
              onChoice(chooseConversionSeries(choice, series, e.target.value === '' ? null : Number(e.target.value)))
            }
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
            <p className="mt-1 text-xs text-amber-700">Nu există serii de facturi. Configurează în Setări.</p>
          )}
        </div>
        <div>
          <label htmlFor="conversie-numar" className="mb-1 block text-xs font-medium text-gray-600">
            Număr factură *
          </label>
          <input
            id="conversie-numar"
            inputMode="numeric"
            autoComplete="off"
            value={choice.numar}
            onChange={(e) => onChoice({ ...choice, numar: e.target.value })}
            className={inputClass}
          />
        </div>
      </div>
      <div className="flex gap-2">
        <button type="button" onClick={onCreate} disabled={busy} className={primaryButton}>
          {busy ? 'Se creează...' : 'Creează factura'}
        </button>
        <button type="button" onClick={onClose} className={secondaryButton}>
          Ieșire
        </button>
      </div>
      <p className="text-xs text-gray-600">
        Proforma va fi marcată ca facturată și nu va mai putea fi transformată din nou.
      </p>
    </div>
  );
}
