import { useAppStore } from '../../shell/store';
import { CompaniesSection } from './CompaniesSection';
import { FontSizeSection } from './FontSizeSection';
import { PinSection } from './PinSection';
import { UnitsSection } from './UnitsSection';
import { VatRatesSection } from './VatRatesSection';
import { SettingsMessages } from './parts';

/**
 * "/setari": companies, the PIN of the active company, its VAT rates, the text size and the units of measure. Each
 * section shows its own messages above its form, where the user acted; the newer one, in any section, replaces the
 * older. The active company's sections start afresh for another company: nothing typed or said for one stays under
 * the other's name.
 */
export function SettingsPage() {
  const activeCompany = useAppStore((s) => s.activeCompany);

  return (
    <section data-screen="SettingsPage" className="space-y-6">
      <h1 className="text-2xl font-bold">Setări</h1>
      <SettingsMessages>
        <CompaniesSection />
        {activeCompany && <PinSection key={`pin-${activeCompany.id}`} company={activeCompany} />}
        {activeCompany && <VatRatesSection key={`cote-${activeCompany.id}`} company={activeCompany} />}
        <FontSizeSection />
        <UnitsSection />
      </SettingsMessages>
    </section>
  );
}
