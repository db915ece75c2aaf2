import { Suspense } from 'react';
import { Outlet } from 'react-router-dom';
import { useActiveCompany, useHasPin } from '../api/queries';
import { BackgroundNotice } from '../lib/BackgroundNotice';
import { UnsavedChangesGuard } from '../lib/unsavedChanges';
import { Header } from './Header';
import { PinGate } from './PinGate';
import { Sidebar } from './Sidebar';
import { SubmissionDeadlineBanner } from './SubmissionDeadlineBanner';
import { useAppStore } from './store';

/**
 * The frame every screen is drawn in: sidebar, header, banners and the content area. It keeps the store's active
 * company in step with the core (every fetch of it locks the PIN gate again) and decides when the gate covers all.
 */
export function AppLayout() {
  useActiveCompany();
  const company = useAppStore((s) => s.activeCompany);
  const unlocked = useAppStore((s) => s.isPinUnlocked);
  const hasPin = useHasPin(company?.id);
  const locked = company !== null && hasPin.data === true && !unlocked;

  return (
    // While the PIN gate is up, no scroll box of the page keeps a scrollbar that could show through or above it.
    <div
      data-testid="app-layout"
      data-locked={locked}
      className="group flex h-screen overflow-hidden bg-gray-50 text-gray-900"
    >
      <UnsavedChangesGuard />
      <Sidebar />
      <div className="flex min-w-0 flex-1 flex-col">
        <Header />
        {company?.mod_test && (
          <div className="bg-orange-500 px-4 py-1 text-center text-xs text-white">
            Mod TEST activ - facturi trimise către mediul de testare ANAF
          </div>
        )}
        {company && <SubmissionDeadlineBanner firmaId={company.id} />}
        <main className="flex-1 overflow-auto p-6 group-data-[locked=true]:overflow-hidden">
          {/* One width rule for every screen: the whole area up to a readable measure, centred on wide windows. */}
          <div data-testid="page-content" className="mx-auto w-full min-w-0 max-w-6xl">
            {/* A screen whose chunk is still loading leaves the content area empty for that moment, not the frame. */}
            <BackgroundNotice />
            <Suspense fallback={null}>
              <Outlet />
            </Suspense>
          </div>
        </main>
      </div>
      {locked && <PinGate key={company.id} firmaId={company.id} firmaDenumire={company.denumire} />}
    </div>
  );
}
