import { useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { useCompanies, useTokenStatus } from '../api/queries';
import { useSelectCompany, useToggleTestMode } from '../api/mutations';
import { controlClass } from '../lib/controls';
import { confirmDiscard } from '../lib/unsavedChanges';
import { useAppStore } from './store';

export function CompanySelector() {
  const activeId = useAppStore((s) => s.activeCompany?.id);
  const companies = useCompanies();
  const select = useSelectCompany();
  const active = (companies.data ?? []).find((c) => c.id === activeId);
  // The window's box remembers the option last chosen in it and sends no change when the same one is chosen again,
  // even after the page put the active company back: a "no" to the question draws a fresh box.
  const [round, setRound] = useState(0);
  return (
    <select
      key={round}
      aria-label="Firma activă"
      // A long name is cut in the closed box; the whole of it stays one hover away.
      title={active ? `${active.denumire} (${active.cui})` : undefined}
      value={activeId ?? ''}
      onChange={(event) => {
        const id = Number(event.target.value);
        // The placeholder keeps the active company; a failed selection leaves everything as it was.
        if (!id) return;
        // A form the switch would close asks first; "no" keeps the company (the box shows it again at once).
        void confirmDiscard('company').then((yes) => {
          if (yes) select.mutate(id);
          else setRound((r) => r + 1);
        });
      }}
      className={`${controlClass} w-80 min-w-[6rem] max-w-full shrink truncate`}
    >
      <option value="">-- Selectează firma --</option>
      {(companies.data ?? []).map((c) => (
        <option key={c.id} value={c.id}>
          {c.denumire} ({c.cui})
        </option>
      ))}
    </select>
  );
}

export function TestModeSwitch() {
  const company = useAppStore((s) => s.activeCompany);
  const toggle = useToggleTestMode();
  const [toggling, setToggling] = useState(false);
  const test = company?.mod_test ?? false;

  const onClick = async () => {
    if (!company || toggling) return;
    setToggling(true);
    try {
      await toggle.mutateAsync(company.id);
    } catch {
      // Nothing changes and nothing is shown.
    } finally {
      setToggling(false);
    }
  };

  return (
    <button
      type="button"
      onClick={onClick}
      disabled={toggling}
      title={test ? 'Mediu TEST - click pentru PRODUCȚIE' : 'Mediu PRODUCȚIE - click pentru TEST'}
      className={`shrink-0 rounded px-2 py-1 text-xs font-bold uppercase text-white ${test ? 'bg-orange-500' : 'bg-green-600'} ${toggling ? 'opacity-50' : ''}`}
    >
      {test ? 'TEST' : 'PROD'}
    </button>
  );
}

/**
 * The active company's authorization: read when the company changes, and again whenever a change of its tokens marks
 * it. Null while there is no company or no answer yet; a failed call counts as not authorized.
 */
export function useAuthenticated(firmaId: number | undefined): boolean | null {
  const status = useTokenStatus(firmaId);
  if (firmaId === undefined) return null;
  if (status.isError) return false;
  return status.data === undefined ? null : status.data?.authenticated === true;
}

function WarningIcon() {
  return (
    <svg viewBox="0 0 24 24" className="h-4 w-4" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true">
      <path d="M12 3l9.5 17h-19L12 3z" strokeLinejoin="round" />
      <path d="M12 10v4M12 17.5v.01" strokeLinecap="round" />
    </svg>
  );
}

export function AuthorizationBadge({ firmaId }: { firmaId: number }) {
  const navigate = useNavigate();
  return (
    <button
      type="button"
      title="Firma nu este autorizată SPV - click pentru autorizare"
      onClick={() => navigate(`/autorizare?firma=${firmaId}`)}
      className="flex shrink-0 items-center gap-1 whitespace-nowrap rounded bg-amber-100 px-2 py-1 text-xs font-medium text-amber-800 hover:bg-amber-200"
    >
      <WarningIcon />
      Autorizare
    </button>
  );
}

export function Header() {
  const toggleSidebar = useAppStore((s) => s.toggleSidebar);
  const companyId = useAppStore((s) => s.activeCompany?.id);
  const authenticated = useAuthenticated(companyId);
  return (
    <header className="flex items-center justify-between gap-3 border-b border-gray-200 bg-white px-4 py-2 shadow-sm">
      <button
        type="button"
        aria-label="Meniu"
        onClick={toggleSidebar}
        className="shrink-0 rounded p-1 text-gray-600 hover:bg-gray-100"
      >
        <svg
          viewBox="0 0 24 24"
          className="h-6 w-6"
          fill="none"
          stroke="currentColor"
          strokeWidth={2}
          aria-hidden="true"
        >
          <path d="M4 6h16M4 12h16M4 18h16" strokeLinecap="round" />
        </svg>
      </button>
      <div className="flex min-w-0 items-center justify-end gap-3">
        <CompanySelector />
        {companyId !== undefined && <TestModeSwitch />}
        {companyId !== undefined && authenticated === false && <AuthorizationBadge firmaId={companyId} />}
      </div>
    </header>
  );
}
