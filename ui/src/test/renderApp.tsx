import { QueryClientProvider } from '@tanstack/react-query';
import { act, render } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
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
  // Let the layout's first command call settle.
  await act(async () => {});
  return view;
}
