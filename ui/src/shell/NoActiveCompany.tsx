import type { ReactNode } from 'react';
import { Link } from 'react-router-dom';
import { useCompanies } from '../api/queries';
import { primaryButton } from '../lib/controls';

/** The address state with which a link opens the settings with an empty company form. */
export const ADD_COMPANY_STATE = { addCompany: true } as const;

export function opensAddCompanyForm(state: unknown): boolean {
  return typeof state === 'object' && state !== null && (state as { addCompany?: unknown }).addCompany === true;
}

export const NO_COMPANY_TEXT = 'Nu există nicio firmă. Adaugă firma ta pentru a începe.';

/**
 * What a screen that works on the active company shows without one. Asking to choose a company from the header makes
 * no sense while there is none: then the screen leads to the form that creates the first one.
 */
export function NoActiveCompany({ children }: { children: ReactNode }) {
  const companies = useCompanies();
  if (companies.data?.length !== 0) return <>{children}</>;
  return (
    <div data-testid="no-company" className="space-y-3">
      <p>{NO_COMPANY_TEXT}</p>
      <Link to="/setari" state={ADD_COMPANY_STATE} className={primaryButton}>
        Adaugă firma
      </Link>
    </div>
  );
}
