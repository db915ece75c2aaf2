import { QueryClientProvider } from '@tanstack/react-query';
import { act, render } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { vi } from 'vitest';
import { ErrorBoundary } from '../shell/ErrorBoundary';
import { createQueryClient } from '../shell/queryClient';
import { AppRoutes } from '../shell/routes';

/** The root as the page builds it, with the router in memory at the given path. */
export async function renderAt(path: string) {
  const view = render(
    <QueryClientProvider client={createQueryClient()}>
      <MemoryRouter initialEntries={[path]}>
        <ErrorBoundary>
          <AppRoutes />
        </ErrorBoundary>
      </MemoryRouter>
    </QueryClientProvider>,
  );
  // Let the screen's own chunk arrive (screens but the first load on demand), then the first command calls settle.
  await act(async () => {
    await vi.dynamicImportSettled();
  });
  await act(async () => {});
  return view;
}
