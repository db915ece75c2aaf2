import { vi } from 'vitest';
import type { Invoice } from '../api/types';
import { answerListPage, PAGED_COMMANDS } from './listPages';

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null;

export type Handler = (name: string, args: Record<string, unknown>) => unknown;

/**
 * Installs a stand-in for the shell's bridge. Arguments go through JSON as they do on the real wire, so tests see
 * what the core would receive (keys holding undefined are gone). A handler that throws becomes a rejection with an
 * Error, as the shell rejects.
 */
export function installFakeIpc(handler: Handler) {
  const invoke = vi.fn(async (name: string, args: Record<string, unknown>) => {
    const wire = JSON.parse(JSON.stringify(args)) as Record<string, unknown>;
    const answer = await handler(name, wire);
    // A fake that answers a paged list with its whole list is asked for a page as the core would answer it.
    if (Array.isArray(answer) && isObject(wire.query) && (PAGED_COMMANDS as readonly string[]).includes(name)) {
      const invoices = name === 'get_saved_messages' ? await handler('list_invoices', { firmaId: wire.firmaId }) : [];
      return answerListPage(name, answer, wire.query, Array.isArray(invoices) ? (invoices as Invoice[]) : []);
    }
    return answer;
  });
  window.__QUORVANE_IPC__ = { invoke };
  return invoke;
}

/** Names of the commands called so far, in order. */
export function calledCommands(invoke: ReturnType<typeof installFakeIpc>): string[] {
  return invoke.mock.calls.map(([name]) => name);
}
