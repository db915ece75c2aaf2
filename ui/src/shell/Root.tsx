import type { QueryClient } from '@tanstack/react-query';
import { QueryClientProvider } from '@tanstack/react-query';
import { BrowserRouter } from 'react-router-dom';
import { ErrorBoundary } from './ErrorBoundary';
import { AppRoutes } from './routes';

/**
 * The interface inside whichever router holds the location: the page's own (Root), or the build's fixed "/" when it
 * writes the first screen into index.html. The error screen sits inside the router and around the routes, so it
 * replaces the layout too.
 */
export function App({ queryClient }: { queryClient: QueryClient }) {
  return (
    <QueryClientProvider client={queryClient}>
      <ErrorBoundary>
        <AppRoutes />
      </ErrorBoundary>
    </QueryClientProvider>
  );
}

export function Root({ queryClient }: { queryClient: QueryClient }) {
  return (
    <BrowserRouter>
      <App queryClient={queryClient} />
    </BrowserRouter>
  );
}
