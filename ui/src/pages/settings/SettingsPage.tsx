import { useAppStore } from '../../shell/store';
import { CompaniesSection } from './CompaniesSection';
import { FontSizeSection } from './FontSizeSection';
import { PinSection } from './PinSection';
import { UnitsSection } from './UnitsSection';
import { VatRatesSection } from './VatRatesSection';

/**
 * "/setari": companies, the PIN of the active company, its VAT rates, the text size and the units of measure. Each
 * section shows its own messages above its form, where the user acted; the newer one replaces the older.
 */
export function SettingsPage() {
  const activeCompany = useAppStore((s) => s.activeCompany);

  return (
    <section data-screen="SettingsPage" className="space-y-6">
      <h1 className="text-2xl font-bold">Setări</h1>
      <CompaniesSection />
      {activeCompany && <PinSection company={activeCompany} />}
      {activeCompany && <VatRatesSection company={activeCompany} />}
      <FontSizeSection />
      <UnitsSection />
    </section>
  );
}
