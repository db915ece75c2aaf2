import { vi } from 'vitest';

export type Handler = (name: string, args: Record<string, unknown>) => unknown;

/**
 * Installs a stand-in for the shell's bridge. Arguments go through JSON as they do on the real wire, so tests see
 * what the core would receive (keys holding undefined are gone). A handler that throws becomes a rejection with an
 * Error, as the shell rejects.
 */
export function installFakeIpc(handler: Handler) {
  const invoke = vi.fn(async (name: string, args: Record<string, unknown>) => {
    const wire = JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
    return handler(name, wire);
  });
  window.__QUORVANE_IPC__ = { invoke };
  return invoke;
}

/** Names of the commands called so far, in order. */
export function calledCommands(invoke: ReturnType<typeof installFakeIpc>): string[] {
  return invoke.mock.calls.map(([name]) => name);
}
