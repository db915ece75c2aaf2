import type { QueryClient } from '@tanstack/react-query';
import { QueryClientProvider } from '@tanstack/react-query';
import { useEffect } from 'react';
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

/** The route whose markup index.html carries (src/prerender.tsx): the window opens there. */
export const PRERENDERED_PATH = '/';

/** The mark the page's timings carry once React has taken the first screen over and the interface answers input. */
export const INTERACTIVE_MARK = 'quorvane:interactive';

export function Root({ queryClient }: { queryClient: QueryClient }) {
  useEffect(() => {
    performance.mark(INTERACTIVE_MARK);
  }, []);
  return (
    <BrowserRouter>
      <App queryClient={queryClient} />
    </BrowserRouter>
  );
}
