import { useState } from 'react';
import { useAppStore } from '../shell/store';
import { CompaniesSection } from './settings/CompaniesSection';
import { FontSizeSection } from './settings/FontSizeSection';
import { PinSection } from './settings/PinSection';
import { UnitsSection } from './settings/UnitsSection';
import { VatRatesSection } from './settings/VatRatesSection';

/**
 * "/setari": companies, the PIN of the active company, its VAT rates, the text size and the units of measure. Every
 * section reports through the one message bar at the top; a new text replaces the previous one.
 */
export function SettingsPage() {
  const activeCompany = useAppStore((s) => s.activeCompany);
  const [message, setMessage] = useState('');

  return (
    <section data-screen="SettingsPage" className="mx-auto max-w-5xl space-y-6">
      <h1 className="text-2xl font-bold">Setări</h1>

      {message !== '' && (
        <div
          role="status"
          className="flex items-start justify-between gap-3 rounded border border-blue-300 bg-blue-50 px-4 py-2 text-sm text-blue-900"
        >
          <span>{message}</span>
          <button type="button" onClick={() => setMessage('')} className="font-bold" aria-label="Închide mesajul">
            X
          </button>
        </div>
      )}

      <CompaniesSection say={setMessage} />
      {activeCompany && <PinSection company={activeCompany} say={setMessage} />}
      {activeCompany && <VatRatesSection company={activeCompany} say={setMessage} />}
      <FontSizeSection />
      <UnitsSection say={setMessage} />
    </section>
  );
}
