import { Outlet } from 'react-router-dom';
import { useActiveCompany } from '../api/queries';

/**
 * The frame every screen is drawn in. For now only the content area; the sidebar, header and banners come with the
 * navigation work. It already keeps the store's active company in step with the core, which every screen relies on.
 */
export function AppLayout() {
  useActiveCompany();
  return (
    <div data-testid="app-layout" className="flex h-screen overflow-hidden bg-gray-50 text-gray-900">
      <main className="flex-1 overflow-auto p-6">
        <Outlet />
      </main>
    </div>
  );
}
