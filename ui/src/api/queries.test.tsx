import { onlineManager, QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createQueryClient } from '../shell/queryClient';
import { useAppStore } from '../shell/store';
import { calledCommands, installFakeIpc } from '../test/fakeIpc';
import { company } from '../test/fixtures';
import * as q from './queries';

let client: QueryClient;

function wrapper({ children }: { children: ReactNode }) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

/** Lets pending promises and zero-delay timers run, with real or fake timers alike. */
async function settle(ms = 0) {
  await act(async () => {
    if (vi.isFakeTimers()) await vi.advanceTimersByTimeAsync(ms);
    else await new Promise((resolve) => setTimeout(resolve, ms));
  });
}

beforeEach(() => {
  client = createQueryClient();
  useAppStore.setState({ activeCompany: null, isPinUnlocked: false });
});

afterEach(() => {
  client.clear();
  vi.useRealTimers();
  onlineManager.setOnline(true);
});

/** Every cached read of the interface, fed as the screens feed them: ids from the store's active company. */
function useEveryRead(firmaId: number | undefined, docId: number | undefined, index: string | undefined) {
  q.useCompanies();
  q.useActiveCompany();
  q.useHasPin(firmaId);
  q.useInvoices(firmaId);
  q.useInvoice(docId);
  q.useInvoiceSeries(firmaId);
  q.useInvoiceMessages(index, firmaId);
  q.useInvoiceReceipts(firmaId, docId);
  q.useChitanta(docId);
  q.useFacturiNeplatite(firmaId, { partener_id: 3, moneda: 'RON', limit: 1000 });
  q.useIncasariFactura(docId);
  q.useReceiptSeries(firmaId);
  q.usePartnerSuggestions(firmaId, '');
  q.useArticleSuggestions(firmaId, '');
  q.useUnitatiMasura();
  q.useAnafMessages(firmaId);
  q.useCoteTva(firmaId);
  q.useProforme(firmaId);
  q.useProforma(docId);
  q.useProformaSeries(firmaId);
}

describe('cached reads', () => {
  it('without an active company call only the three reads that need no company', async () => {
    const invoke = installFakeIpc((name) => (name === 'get_active_company' ? null : []));
    renderHook(
      () =>
        useEveryRead(
          useAppStore((s) => s.activeCompany?.id),
          undefined,
          undefined,
        ),
      { wrapper },
    );
    await waitFor(() => expect(invoke).toHaveBeenCalledTimes(3));
    await settle(50);
    expect(calledCommands(invoke).sort()).toEqual(['get_active_company', 'list_companies', 'list_unitati_masura']);
  });

  it('run all twenty, each under its key and with its arguments, once the ids are set', async () => {
    const noRows = { rows: [], count_all: 0, count_matching: 0 };
    const invoke = installFakeIpc((name) =>
      name === 'get_active_company'
        ? company({ id: 4 })
        : name === 'list_partners' ||
            name === 'list_articole' ||
            name === 'list_chitante' ||
            name === 'get_facturi_neplatite'
          ? noRows
          : [],
    );
    renderHook(() => useEveryRead(4, 12, '5012345'), { wrapper });
    await waitFor(() => expect(invoke).toHaveBeenCalledTimes(20));
    const keys = client
      .getQueryCache()
      .getAll()
      .map((query) => query.queryKey);
    expect(keys).toEqual(
      expect.arrayContaining([
        ['companies'],
        ['activeCompany'],
        ['hasPin', 4],
        ['invoices', 4],
        ['invoice', 12],
        ['serii_facturi', 4],
        ['invoice_messages', '5012345', 4],
        ['chitante', 4, 'factura', 12],
        ['chitanta', 12],
        ['facturi_neplatite', 4, '{"partener_id":3,"moneda":"RON","limit":1000}'],
        ['incasari_factura', 12],
        ['serii_chitante', 4],
        // A suggestion list asks for the first matches of what is typed, never for the whole list.
        ['partners', 4, 'suggest', '', 20],
        ['articole', 4, 'suggest', '', 20],
        ['unitatiMasura'],
        // The stored messages differ between TEST and PROD: the environment is part of their key.
        ['anafMessages', 4, 'prod'],
        ['cote_tva', 4],
        ['proforme', 4],
        ['proforma', 12],
        ['serii_proforme', 4],
      ]),
    );
    expect(invoke).toHaveBeenCalledWith('get_invoice_messages', { indexIncarcare: '5012345', firmaId: 4 });
    expect(invoke).toHaveBeenCalledWith('get_incasari_factura', { chitantaId: 12 });
    // The payment form's unpaid invoices: the payer's, never the company's whole list.
    expect(invoke).toHaveBeenCalledWith('get_facturi_neplatite', {
      firmaId: 4,
      query: { partener_id: 3, moneda: 'RON', limit: 1000 },
    });
    expect(invoke).toHaveBeenCalledWith('list_chitante', {
      firmaId: 4,
      facturaId: undefined,
      query: { factura_id: 12, limit: 1000 },
    });
    expect(invoke).toHaveBeenCalledWith('list_partners', { firmaId: 4, query: { search: '', limit: 20 } });
    expect(invoke).toHaveBeenCalledWith('list_articole', {
      firmaId: 4,
      query: { search: '', status: 'activ', limit: 20 },
    });
  });

  it('hand every answer of the active company to the store, which locks the PIN gate again', async () => {
    const beta = company({ id: 9, denumire: 'Beta SRL' });
    installFakeIpc(() => beta);
    useAppStore.setState({ activeCompany: company(), isPinUnlocked: true });
    const { result } = renderHook(() => q.useActiveCompany(), { wrapper });
    await waitFor(() => expect(result.current.data).toEqual(beta));
    expect(useAppStore.getState().activeCompany).toEqual(beta);
    expect(useAppStore.getState().isPinUnlocked).toBe(false);

    // A later fetch (after a change, or when the window shows again) does the same.
    useAppStore.getState().setPinUnlocked(true);
    await act(() => client.invalidateQueries({ queryKey: ['activeCompany'] }));
    expect(useAppStore.getState().isPinUnlocked).toBe(false);
  });

  it('try a failed read exactly once more, one second later, and then leave it', async () => {
    vi.useFakeTimers();
    const invoke = installFakeIpc(() => {
      throw new Error('Database error: database is locked');
    });
    const { result } = renderHook(() => q.useInvoices(7), { wrapper });
    await settle();
    expect(invoke).toHaveBeenCalledTimes(1);
    await settle(999);
    expect(invoke).toHaveBeenCalledTimes(1);
    await settle(1);
    expect(invoke).toHaveBeenCalledTimes(2);
    await settle(60_000);
    expect(invoke).toHaveBeenCalledTimes(2);
    expect(result.current.error).toBe('Database error: database is locked');
  });

  it('serve a value for 30 seconds without calling the core again', async () => {
    vi.useFakeTimers();
    const invoke = installFakeIpc(() => []);
    const first = renderHook(() => q.useCoteTva(7), { wrapper });
    await settle();
    first.unmount();

    await settle(29_000);
    const second = renderHook(() => q.useCoteTva(7), { wrapper });
    await settle();
    expect(invoke).toHaveBeenCalledTimes(1);
    second.unmount();

    await settle(2_000);
    renderHook(() => q.useCoteTva(7), { wrapper });
    await settle();
    expect(invoke).toHaveBeenCalledTimes(2);
  });

  it('run while the system reports no network: the commands are local', async () => {
    onlineManager.setOnline(false);
    const invoke = installFakeIpc(() => []);
    const { result } = renderHook(() => q.useCompanies(), { wrapper });
    await waitFor(() => expect(result.current.data).toEqual([]));
    expect(invoke).toHaveBeenCalledWith('list_companies', {});
  });
});
