import { QueryClientProvider, type QueryClient, type QueryKey } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createQueryClient } from '../shell/queryClient';
import { useAppStore } from '../shell/store';
import { installFakeIpc } from '../test/fakeIpc';
import { company } from '../test/fixtures';
import * as m from './mutations';
import * as q from './queries';

let client: QueryClient;
let marked: QueryKey[];

function wrapper({ children }: { children: ReactNode }) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

beforeEach(() => {
  client = createQueryClient();
  marked = [];
  const invalidate = client.invalidateQueries.bind(client);
  vi.spyOn(client, 'invalidateQueries').mockImplementation((filters, options) => {
    marked.push(filters?.queryKey ?? []);
    return invalidate(filters, options);
  });
  useAppStore.setState({ activeCompany: null, isPinUnlocked: false });
});

afterEach(() => {
  client.clear();
  vi.restoreAllMocks();
});

type Hook = () => { mutateAsync: (vars: never) => Promise<unknown> };

async function runChange(hook: Hook, vars: unknown) {
  const { result } = renderHook(() => hook(), { wrapper });
  let outcome: unknown;
  await act(async () => {
    outcome = await result.current.mutateAsync(vars as never);
  });
  return outcome;
}

const invoiceData = { firma_id: 7, seria: 'FCT', numar: 1, data_emitere: '2025-03-01', linii: [] };
const chitantaData = { firma_id: 7, data_emitere: '2025-03-01', platitor: 'Beta SRL', suma: 100 };
const chitantaForInvoices = {
  ...chitantaData,
  factura_id: 3,
  alocari: [
    { factura_id: 3, suma_alocata: 60 },
    { factura_id: 5, suma_alocata: 40 },
  ],
};
const proformaData = { firma_id: 7, seria: 'PF', numar: 1, data_emitere: '2025-03-01', linii: [] };

// [hook, variables, command and arguments that reach the core, keys marked on success]
const cases: [string, Hook, unknown, string, Record<string, unknown>, QueryKey[]][] = [
  [
    'create_company',
    m.useCreateCompany,
    { denumire: 'A', cui: '1' },
    'create_company',
    { data: { denumire: 'A', cui: '1' } },
    [['companies']],
  ],
  [
    'update_company',
    m.useUpdateCompany,
    { id: 7, data: { email: 'a@b.ro' } },
    'update_company',
    { id: 7, data: { email: 'a@b.ro' } },
    [['companies'], ['activeCompany']],
  ],
  ['delete_company', m.useDeleteCompany, 7, 'delete_company', { id: 7 }, [['companies'], ['activeCompany']]],
  [
    'set_pin',
    m.useSetPin,
    { firmaId: 7, pin: '1234' },
    'set_pin',
    { firmaId: 7, pin: '1234' },
    [['companies'], ['activeCompany'], ['hasPin', 7]],
  ],
  [
    'set_pin removing the lock',
    m.useSetPin,
    { firmaId: 7, pin: null },
    'set_pin',
    { firmaId: 7, pin: null },
    [['companies'], ['activeCompany'], ['hasPin', 7]],
  ],
  [
    'select_company',
    m.useSelectCompany,
    7,
    'select_company',
    { id: 7 },
    [['companies'], ['activeCompany'], ['invoices'], ['partners']],
  ],
  [
    'toggle_test_mode',
    m.useToggleTestMode,
    7,
    'toggle_test_mode',
    { firmaId: 7 },
    [['companies'], ['activeCompany'], ['invoices'], ['invoice'], ['anafMessages'], ['invoice_messages']],
  ],
  [
    'create_invoice',
    m.useCreateInvoice,
    invoiceData,
    'create_invoice',
    { data: invoiceData },
    [['invoices', 7], ['serii_facturi'], ['facturi_neplatite', 7]],
  ],
  [
    'update_invoice',
    m.useUpdateInvoice,
    { id: 3, data: { observatii: 'x' } },
    'update_invoice',
    { id: 3, data: { observatii: 'x' } },
    [['invoices'], ['invoice'], ['facturi_neplatite']],
  ],
  ['generate_xml', m.useGenerateXml, 3, 'generate_xml', { id: 3 }, [['invoices'], ['invoice']]],
  [
    'import_csv',
    m.useImportCsv,
    { filePath: '/d/f.csv', firmaId: 7 },
    'import_csv',
    { filePath: '/d/f.csv', firmaId: 7 },
    [
      ['invoices', 7],
      ['serii_facturi', 7],
      ['facturi_neplatite', 7],
    ],
  ],
  [
    'import_xml',
    m.useImportXml,
    { filePath: '/d/f.xml', firmaId: 7 },
    'import_xml',
    { filePath: '/d/f.xml', firmaId: 7 },
    [
      ['invoices', 7],
      ['serii_facturi', 7],
      ['facturi_neplatite', 7],
    ],
  ],
  [
    'delete_invoice',
    m.useDeleteInvoice,
    3,
    'delete_invoice',
    { id: 3 },
    [['invoices'], ['invoice'], ['facturi_neplatite']],
  ],
  [
    'anulare_factura',
    m.useCancelInvoice,
    { id: 3, motiv: 'greșeală' },
    'anulare_factura',
    { id: 3, motiv: 'greșeală' },
    [['invoices'], ['invoice'], ['facturi_neplatite']],
  ],
  [
    'stornare_factura',
    m.useStornoInvoice,
    3,
    'stornare_factura',
    { id: 3 },
    [['invoices'], ['invoice'], ['facturi_neplatite']],
  ],
  [
    'upload_xml',
    m.useUploadXml,
    { invoiceId: 3, modTest: true, confirmaRetrimitere: true },
    'upload_xml',
    { invoiceId: 3, modTest: true, confirmaRetrimitere: true },
    [['invoices'], ['invoice']],
  ],
  [
    'check_status',
    m.useCheckStatus,
    { indexIncarcare: '501', firmaId: 7 },
    'check_status',
    { indexIncarcare: '501', firmaId: 7 },
    [['invoices'], ['invoice']],
  ],
  ['validate_xml', m.useValidateXml, '/data/xml/FCT_1.xml', 'validate_xml', { xmlPath: '/data/xml/FCT_1.xml' }, []],
  [
    'create_serie_factura',
    m.useCreateInvoiceSeries,
    { firmaId: 7, serie: 'FCT', numarStart: 100 },
    'create_serie_factura',
    { firmaId: 7, serie: 'FCT', numarStart: 100 },
    [['serii_facturi']],
  ],
  [
    'create_serie_factura without a start',
    m.useCreateInvoiceSeries,
    { firmaId: 7, serie: 'FCT' },
    'create_serie_factura',
    { firmaId: 7, serie: 'FCT' },
    [['serii_facturi']],
  ],
  ['delete_serie_factura', m.useDeleteInvoiceSeries, 2, 'delete_serie_factura', { id: 2 }, [['serii_facturi']]],
  [
    'set_serie_factura_implicita',
    m.useSetDefaultInvoiceSeries,
    { firmaId: 7, serieId: 2 },
    'set_serie_factura_implicita',
    { firmaId: 7, serieId: 2 },
    [['serii_facturi']],
  ],
  [
    'create_chitanta',
    m.useCreateChitanta,
    chitantaData,
    'create_chitanta',
    { data: chitantaData },
    [
      ['chitante', 7],
      ['facturi_neplatite', 7],
      ['serii_chitante', 7],
      ['invoices', 7],
    ],
  ],
  [
    'create_chitanta for an invoice, allocated to it and to another',
    m.useCreateChitanta,
    chitantaForInvoices,
    'create_chitanta',
    { data: chitantaForInvoices },
    [
      ['chitante', 7],
      ['facturi_neplatite', 7],
      ['serii_chitante', 7],
      ['invoices', 7],
      ['invoice', 3],
      ['invoice', 5],
    ],
  ],
  [
    'update_chitanta',
    m.useUpdateChitanta,
    { id: 4, data: { suma: 50 } },
    'update_chitanta',
    { id: 4, data: { suma: 50 } },
    [['chitante'], ['chitanta'], ['facturi_neplatite'], ['invoices'], ['invoice'], ['incasari_factura', 4]],
  ],
  [
    'anuleaza_chitanta',
    m.useAnuleazaChitanta,
    { id: 4, motiv: 'dublură' },
    'anuleaza_chitanta',
    { id: 4, motiv: 'dublură' },
    [['chitante'], ['chitanta'], ['facturi_neplatite'], ['invoices'], ['invoice']],
  ],
  [
    'reactiveaza_chitanta',
    m.useReactiveazaChitanta,
    4,
    'reactiveaza_chitanta',
    { id: 4 },
    [['chitante'], ['chitanta'], ['facturi_neplatite'], ['invoices'], ['invoice']],
  ],
  [
    'delete_chitanta',
    m.useDeleteChitanta,
    4,
    'delete_chitanta',
    { id: 4 },
    [['chitante'], ['facturi_neplatite'], ['invoices'], ['invoice']],
  ],
  [
    'create_serie_chitanta',
    m.useCreateReceiptSeries,
    { firmaId: 7, serie: 'CH', numarStart: 1 },
    'create_serie_chitanta',
    { firmaId: 7, serie: 'CH', numarStart: 1 },
    [['serii_chitante']],
  ],
  ['delete_serie_chitanta', m.useDeleteReceiptSeries, 2, 'delete_serie_chitanta', { id: 2 }, [['serii_chitante']]],
  [
    'set_serie_implicita',
    m.useSetDefaultReceiptSeries,
    { firmaId: 7, serieId: 2 },
    'set_serie_implicita',
    { firmaId: 7, serieId: 2 },
    [['serii_chitante']],
  ],
  [
    'create_partner',
    m.useCreatePartner,
    { firma_id: 7, denumire: 'Beta' },
    'create_partner',
    { data: { firma_id: 7, denumire: 'Beta' } },
    [['partners', 7]],
  ],
  [
    'update_partner',
    m.useUpdatePartner,
    { id: 5, data: { denumire: 'Beta' } },
    'update_partner',
    { id: 5, data: { denumire: 'Beta' } },
    [['partners']],
  ],
  ['delete_partner', m.useDeletePartner, 5, 'delete_partner', { id: 5 }, [['partners']]],
  [
    'create_articol',
    m.useCreateArticol,
    { firma_id: 7, denumire: 'Ore' },
    'create_articol',
    { data: { firma_id: 7, denumire: 'Ore' } },
    [['articole', 7]],
  ],
  [
    'update_articol',
    m.useUpdateArticol,
    { id: 5, data: { pret: 10 } },
    'update_articol',
    { id: 5, data: { pret: 10 } },
    [['articole']],
  ],
  ['delete_articol', m.useDeleteArticol, 5, 'delete_articol', { id: 5 }, [['articole']]],
  [
    'create_unitate_masura',
    m.useCreateUnitateMasura,
    { cod: 'H87', denumire: 'buc' },
    'create_unitate_masura',
    { data: { cod: 'H87', denumire: 'buc' } },
    [['unitatiMasura']],
  ],
  [
    'update_unitate_masura',
    m.useUpdateUnitateMasura,
    { id: 5, data: { activa: false } },
    'update_unitate_masura',
    { id: 5, data: { activa: false } },
    [['unitatiMasura']],
  ],
  ['delete_unitate_masura', m.useDeleteUnitateMasura, 5, 'delete_unitate_masura', { id: 5 }, [['unitatiMasura']]],
  [
    'create_cota_tva',
    m.useCreateCotaTva,
    { firma_id: 7, cod: '11', denumire: 'TVA 11%', procent: 11 },
    'create_cota_tva',
    { data: { firma_id: 7, cod: '11', denumire: 'TVA 11%', procent: 11 } },
    [['cote_tva', 7]],
  ],
  [
    'update_cota_tva',
    m.useUpdateCotaTva,
    { id: 5, data: { ordine: 2 } },
    'update_cota_tva',
    { id: 5, data: { ordine: 2 } },
    [['cote_tva']],
  ],
  ['delete_cota_tva', m.useDeleteCotaTva, 5, 'delete_cota_tva', { id: 5 }, [['cote_tva']]],
  [
    'create_proforma',
    m.useCreateProforma,
    proformaData,
    'create_proforma',
    { data: proformaData },
    [['proforme', 7], ['serii_proforme']],
  ],
  [
    'update_proforma',
    m.useUpdateProforma,
    { id: 6, data: { moneda: 'EUR' } },
    'update_proforma',
    { id: 6, data: { moneda: 'EUR' } },
    [['proforme'], ['proforma']],
  ],
  ['delete_proforma', m.useDeleteProforma, 6, 'delete_proforma', { id: 6 }, [['proforme']]],
  [
    'create_factura_din_proforma',
    m.useCreateFacturaDinProforma,
    { proformaId: 6, seriaFactura: 'FCT', numarFactura: 12 },
    'create_factura_din_proforma',
    { proformaId: 6, seriaFactura: 'FCT', numarFactura: 12 },
    [['proforme'], ['proforma'], ['invoices'], ['serii_facturi']],
  ],
  [
    'create_serie_proforma',
    m.useCreateProformaSeries,
    { firmaId: 7, serie: 'PF', numarStart: 1 },
    'create_serie_proforma',
    { firmaId: 7, serie: 'PF', numarStart: 1 },
    [['serii_proforme']],
  ],
  ['delete_serie_proforma', m.useDeleteProformaSeries, 2, 'delete_serie_proforma', { id: 2 }, [['serii_proforme']]],
  [
    'set_serie_proforma_implicita',
    m.useSetDefaultProformaSeries,
    { firmaId: 7, serieId: 2 },
    'set_serie_proforma_implicita',
    { firmaId: 7, serieId: 2 },
    [['serii_proforme']],
  ],
  [
    'fetch_messages',
    m.useFetchMessages,
    { firmaId: 7, zile: 60 },
    'fetch_messages',
    { firmaId: 7, zile: 60 },
    [['anafMessages'], ['invoices']],
  ],
  ['download_error', m.useDownloadError, 8, 'download_error', { id: 8 }, [['anafMessages']]],
  [
    'delete_anaf_message from the errors screen',
    m.useDeleteAnafMessage,
    8,
    'delete_anaf_message',
    { id: 8 },
    [['anafMessages', 7]],
  ],
];

describe('change operations', () => {
  it.each(cases)('%s sends its command and marks exactly its keys', async (_case, hook, vars, command, wire, keys) => {
    useAppStore.setState({ activeCompany: company({ id: 7 }) });
    const invoke = installFakeIpc(() => company({ id: 7 }));
    await runChange(hook, vars);
    expect(invoke.mock.calls).toEqual([[command, wire]]);
    expect(marked).toEqual(keys);
  });

  it.each([
    ['select_company', m.useSelectCompany],
    ['toggle_test_mode', m.useToggleTestMode],
  ])('%s puts the answered company into the store before marking, locking the PIN gate', async (_case, hook) => {
    const answered = company({ id: 9, mod_test: true });
    useAppStore.setState({ activeCompany: company({ id: 7 }), isPinUnlocked: true });
    installFakeIpc(() => answered);
    let activeWhenMarked: unknown;
    vi.mocked(client.invalidateQueries).mockImplementationOnce(async () => {
      activeWhenMarked = useAppStore.getState().activeCompany;
    });
    await runChange(hook, 9);
    expect(activeWhenMarked).toEqual(answered);
    expect(useAppStore.getState().isPinUnlocked).toBe(false);
  });

  it('rejects a failed change with its text, once, and marks nothing', async () => {
    const invoke = installFakeIpc(() => {
      throw new Error('Database error: FOREIGN KEY constraint failed');
    });
    const { result } = renderHook(() => m.useDeletePartner(), { wrapper });
    let failure: unknown;
    await act(async () => {
      failure = await result.current.mutateAsync(5).catch((e: unknown) => e);
    });
    expect(failure).toBe('Database error: FOREIGN KEY constraint failed');
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(marked).toEqual([]);
  });

  it('marks by prefix: a new invoice of company 7 leaves the list of company 8 fresh but not its series', async () => {
    for (const key of [
      ['invoices', 7],
      ['invoices', 8],
      ['serii_facturi', 7],
      ['serii_facturi', 8],
    ]) {
      client.setQueryData(key, []);
    }
    installFakeIpc(() => ({}));
    await runChange(m.useCreateInvoice, invoiceData);
    const stale = (key: QueryKey) => client.getQueryState(key)?.isInvalidated;
    expect([
      stale(['invoices', 7]),
      stale(['invoices', 8]),
      stale(['serii_facturi', 7]),
      stale(['serii_facturi', 8]),
    ]).toEqual([true, false, true, true]);
  });

  it('resolves a unit change only after the unit list in use is fetched again, a VAT rate change before', async () => {
    let releaseUnits: (value: unknown) => void = () => {};
    let releaseRates: (value: unknown) => void = () => {};
    let unitFetches = 0;
    let rateFetches = 0;
    installFakeIpc((name) => {
      if (name === 'list_unitati_masura' && ++unitFetches > 1) return new Promise((r) => (releaseUnits = r));
      if (name === 'list_cote_tva' && ++rateFetches > 1) return new Promise((r) => (releaseRates = r));
      return name.startsWith('list_') ? [] : {};
    });
    renderHook(() => [q.useUnitatiMasura(), q.useCoteTva(7)], { wrapper });
    await waitFor(() => expect(unitFetches + rateFetches).toBe(2));

    const units = renderHook(() => m.useCreateUnitateMasura(), { wrapper });
    let unitDone = false;
    act(() => {
      void units.result.current.mutateAsync({ cod: 'H87', denumire: 'buc' }).then(() => (unitDone = true));
    });
    await waitFor(() => expect(unitFetches).toBe(2));
    await act(async () => {});
    expect(unitDone).toBe(false);
    await act(async () => releaseUnits([]));
    await waitFor(() => expect(unitDone).toBe(true));

    const rates = renderHook(() => m.useCreateCotaTva(), { wrapper });
    await act(async () => {
      await rates.result.current.mutateAsync({ firma_id: 7, cod: '11', denumire: 'TVA 11%', procent: 11 });
    });
    expect(rateFetches).toBe(2);
    await act(async () => releaseRates([]));
  });
});
