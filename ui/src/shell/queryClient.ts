import { QueryClient } from '@tanstack/react-query';

declare module '@tanstack/react-query' {
  interface Register {
    // invokeCommand rejects with the error text itself.
    defaultError: string;
  }
}

export const STALE_TIME_MS = 30_000;
export const RETRY_DELAY_MS = 1_000;

/**
 * One cache per page load. Commands run inside this program, so neither reads nor changes wait for the system to
 * report a network connection ("always"). A failed read is tried once more after a second; changes are never retried.
 */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: STALE_TIME_MS,
        retry: 1,
        retryDelay: RETRY_DELAY_MS,
        networkMode: 'always',
      },
      mutations: {
        retry: 0,
        networkMode: 'always',
      },
    },
  });
}
