import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Chitanta, Proforma, Serie } from '../../api/types';
import { useAppStore } from '../../shell/store';
import { company, invoice, receipt } from '../../test/fixtures';
import { resetStore } from '../../test/fakeCore';
import { callsOf, installScreensCore, installShellFacilities, partner } from '../../test/fakeScreensCore';
import { renderAt } from '../../test/renderApp';
import { SHELL_OPS } from '../../shell/facilities';
import { LIST_PAGE_ROWS } from '../../api/queries';

const settle = () => act(async () => {});
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });

const serie = (id: number, text: string, numar_curent: number, implicita = false): Serie => ({
  id,
  firma_id: 7,
  serie: text,
  numar_curent,
  numar_start: 1,
  implicita,
  created_at: null,
});

beforeEach(() => {
  resetStore();
});

describe('the receipt detail screen', () => {
  async function openDetail(
    stored: Chitanta | null,
    allocations: unknown[] = [],
    answers: NonNullable<Parameters<typeof installScreensCore>[0]>['answers'] = {},
  ) {
    const core = installScreensCore({
      answers: {
        ...answers,
        get_chitanta: () => {
          if (!stored) throw new Error('Database error: Query returned no rows');
          return stored;
        },
        get_incasari_factura: () => allocations,
        update_chitanta: (args) => ({ ...stored, ...(args.data as object) }),
      },
    });
    installShellFacilities();
    await renderAt('/incasari/5');
    await settle();
    return core;
  }

  it('names a bank payment by its number alone', async () => {
    await openDetail(receipt({ serie: 'BANCA', numar: 7, mod_plata: 'transfer', numar_document: 'OP 55' }));
    expect(await screen.findByRole('heading', { name: 'Încasare bancă #7' })).toBeTruthy();
    expect(screen.getByText('BANCA #7')).toBeTruthy();
    expect(screen.getByText('Transfer')).toBeTruthy();
    expect(screen.getByText('OP 55')).toBeTruthy();
  });

  it('shows a cancelled receipt’s reason and date, and offers reactivation only', async () => {
    await openDetail(
      receipt({ status: 'anulata', motiv_anulare: 'Plată returnată', data_anulare: '2025-03-16 10:20:00' }),
    );
    await screen.findByRole('heading', { name: 'Chitanță CH-3' });
    expect(screen.getByText('Anulată')).toBeTruthy();
    expect(screen.getByText('Plată returnată')).toBeTruthy();
    expect(screen.getByText('16.03.2025')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Reactivează' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Editare' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Anulare' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'PDF factura + chitanta' })).toBeNull();
  });

  it('an id that names no receipt says so and links back', async () => {
    await openDetail(null);
    // A failed read is tried once more before the screen gives up.
    expect(await screen.findByText('Chitanta nu a fost gasita.', undefined, { timeout: 5000 })).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Inapoi la incasari' }).getAttribute('href')).toBe('/incasari');
  });

  it('an edit keeps the bank document the panel does not show', async () => {
    const { invoke } = await openDetail(
      receipt({ serie: 'BANCA', mod_plata: 'OP', numar_document: 'OP 55', data_document: '2025-03-14' }),
    );
    fireEvent.click(await screen.findByRole('button', { name: 'Editare' }));
    type('Plătitor *', 'Xenon Trade SA');
    type('Suma *', '0');
    fireEvent.click(screen.getByRole('button', { name: 'Salvează' }));
    expect(screen.getByRole('alert').textContent).toContain('Suma trebuie sa fie un numar pozitiv.');
    type('Suma *', '310.5');
    fireEvent.click(screen.getByRole('button', { name: 'Salvează' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toContain('Încasare actualizată.'));
    expect(callsOf(invoke, 'update_chitanta')).toEqual([
      {
        id: 5,
        data: {
          data_emitere: '2025-03-15',
          platitor: 'Xenon Trade SA',
          suma: 310.5,
          moneda: 'RON',
          mod_plata: 'OP',
          numar_document: 'OP 55',
          data_document: '2025-03-14',
        },
      },
    ]);
  });

  it('asks before the edit panel drops typed text, by "×", "Ieșire", a link or "Editare" again; no keeps it', async () => {
    await openDetail(receipt({ factura_id: 12, factura_serie: 'FCT', factura_numar: 2 }));
    const shell = installShellFacilities([false, false, false, true]);
    const asked = () => shell.mock.calls.filter(([op]) => op === SHELL_OPS.ask).length;
    const panel = () => screen.queryByTestId('receipt-edit');
    fireEvent.click(await screen.findByRole('button', { name: 'Editare' }));
    fireEvent.input(field('Plătitor *'), { target: { value: 'Scris de mână' } });

    for (const leave of [
      () => fireEvent.click(within(panel()!).getByRole('button', { name: 'Închide' })),
      () => fireEvent.click(within(panel()!).getByRole('button', { name: 'Ieșire' })),
      () => fireEvent.click(screen.getByRole('link', { name: 'FCT-2' })),
    ]) {
      await act(async () => leave());
    }
    expect(asked()).toBe(3);
    // "Editare" on the open panel keeps it as it is, without a question.
    fireEvent.click(screen.getByRole('button', { name: 'Editare' }));
    expect(asked()).toBe(3);
    expect(screen.getByRole('heading', { name: 'Chitanță CH-3' })).toBeTruthy();
    expect(field('Plătitor *').value).toBe('Scris de mână');

    fireEvent.click(within(panel()!).getByRole('button', { name: 'Ieșire' }));
    await waitFor(() => expect(panel()).toBeNull());
    expect(asked()).toBe(4);
    // Opened again and left untouched, it closes at once.
    fireEvent.click(screen.getByRole('button', { name: 'Editare' }));
    fireEvent.click(within(panel()!).getByRole('button', { name: 'Închide' }));
    await waitFor(() => expect(panel()).toBeNull());
    expect(asked()).toBe(4);
  });

  it('refuses a currency the paid invoices are not in, before asking the core', async () => {
    const currencies: Record<number, string> = { 11: 'EUR', 12: 'RON' };
    const { invoke } = await openDetail(
      receipt({ moneda: 'RON' }),
      [
        { id: 1, chitanta_id: 5, factura_id: 11, suma_alocata: 100, factura_serie: 'FCT', factura_numar: 1 },
        { id: 2, chitanta_id: 5, factura_id: 12, suma_alocata: 12.5, factura_serie: 'FCT', factura_numar: 2 },
      ],
      {
        get_invoice: (args) => {
          const id = args.id as number;
          return { invoice: invoice({ id, seria: 'FCT', numar: id - 10, moneda: currencies[id] }), lines: [] };
        },
      },
    );
    fireEvent.click(await screen.findByRole('button', { name: 'Editare' }));
    const currency = screen.getByLabelText('Moneda') as HTMLSelectElement;
    for (const [moneda, refusal] of [
      ['EUR', 'Moneda chitanței nu poate fi schimbată în EUR: chitanța plătește factura FCT-2, emisă în RON.'],
      ['USD', 'Moneda chitanței nu poate fi schimbată în USD: chitanța plătește factura FCT-1, emisă în EUR.'],
    ]) {
      fireEvent.change(currency, { target: { value: moneda } });
      fireEvent.click(screen.getByRole('button', { name: 'Salvează' }));
      await waitFor(() => expect(screen.getByRole('alert').textContent).toContain(refusal));
    }
    expect(callsOf(invoke, 'update_chitanta')).toEqual([]);
    // The panel stays open with what was typed; the receipt's own currency saves.
    fireEvent.change(currency, { target: { value: 'RON' } });
    fireEvent.click(screen.getByRole('button', { name: 'Salvează' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toContain('Încasare actualizată.'));
    expect(callsOf(invoke, 'update_chitanta')).toHaveLength(1);
  });

  it('lists the invoices the receipt pays, and a cancellation asks its reason in the page', async () => {
    const { invoke, state } = await openDetail(receipt(), [
      { id: 1, chitanta_id: 5, factura_id: 11, suma_alocata: 121, factura_serie: 'FCT', factura_numar: 2 },
      { id: 2, chitanta_id: 5, factura_id: 12, suma_alocata: 179, factura_serie: null, factura_numar: null },
    ]);
    await screen.findByText('Facturi aferente');
    expect(screen.getByRole('link', { name: 'FCT-2' }).getAttribute('href')).toBe('/factura/11');
    expect(screen.getByRole('link', { name: 'Factura #12' }).getAttribute('href')).toBe('/factura/12');

    state.answers.anuleaza_chitanta = () => receipt({ status: 'anulata' });
    fireEvent.click(screen.getByRole('button', { name: 'Anulare' }));
    const dialog = await screen.findByTestId('reason-dialog');
    // "Renunță" cancels nothing.
    fireEvent.click(within(dialog).getByRole('button', { name: 'Renunță' }));
    await settle();
    expect(callsOf(invoke, 'anuleaza_chitanta')).toEqual([]);

    fireEvent.click(screen.getByRole('button', { name: 'Anulare' }));
    const again = await screen.findByTestId('reason-dialog');
    fireEvent.change(within(again).getByLabelText('Motivul anulării:'), { target: { value: 'Dublură' } });
    fireEvent.click(within(again).getByRole('button', { name: 'Confirmă anulare' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toContain('Chitanță anulată.'));
    expect(callsOf(invoke, 'anuleaza_chitanta')).toEqual([{ id: 5, motiv: 'Dublură' }]);
  });
});

describe('the receipts screen', () => {
  it('asks the core for its search, status and payment mode, and shows the page it answers', async () => {
    const { invoke } = installScreensCore({
      answers: {
        list_chitante: () => [
          receipt({ id: 5, numar: 3, platitor: 'Xenon SRL' }),
          receipt({ id: 6, numar: 4, platitor: 'Yarrow SA', status: 'anulata', mod_plata: 'OP' }),
        ],
      },
    });
    installShellFacilities();
    await renderAt('/incasari');
    await screen.findByText('CH-4');
    const asked = () =>
      callsOf(invoke, 'list_chitante')
        .filter((a) => a.query)
        .at(-1);
    const first = { offset: 0, limit: LIST_PAGE_ROWS };
    expect(asked()).toEqual({ firmaId: 7, query: { search: '', status: 'toate', mod_plata: '', ...first } });
    fireEvent.change(screen.getByLabelText('Caută'), { target: { value: 'yarrow' } });
    fireEvent.change(screen.getByLabelText('Status'), { target: { value: 'anulata' } });
    fireEvent.change(screen.getByLabelText('Mod plată'), { target: { value: 'OP' } });
    await waitFor(() =>
      expect(asked()).toEqual({
        firmaId: 7,
        query: { search: 'yarrow', status: 'anulata', mod_plata: 'OP', ...first },
      }),
    );
    await waitFor(() => expect(screen.queryByText('CH-3')).toBeNull());
    expect(screen.getByText('CH-4')).toBeTruthy();
  });

  it('shows why a delete failed', async () => {
    const { invoke } = installScreensCore({
      answers: { list_chitante: () => [receipt()] },
      failing: { delete_chitanta: 'Database error: database is locked' },
    });
    installShellFacilities([true]);
    await renderAt('/incasari');
    const row = await screen.findByText('CH-3');
    fireEvent.click(within(row.closest('tr')!).getByRole('button', { name: 'Mai multe acțiuni' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Șterge' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toContain('Database error: database is locked'));
    expect(callsOf(invoke, 'delete_chitanta')).toEqual([{ id: 5 }]);
  });

  it('an open payment form follows the unpaid list after a receipt is cancelled below it', async () => {
    const xenon = (id: number, rest: number) => ({
      id,
      seria: 'FCT',
      numar: id,
      data_emitere: `2025-01-0${id}`,
      partener_id: 1,
      partener_denumire: 'Xenon SRL',
      cui_partener: null,
      total: 200,
      moneda: 'RON',
      suma_incasata: 200 - rest,
      rest_de_plata: rest,
    });
    let unpaid = [xenon(2, 100)];
    const { state } = installScreensCore({
      answers: {
        list_chitante: () => [receipt()],
        list_serii_chitante: () => [serie(1, 'CH', 3, true)],
        get_facturi_neplatite: () => unpaid,
      },
    });
    installShellFacilities();
    await renderAt('/incasari');
    const row = await screen.findByText('CH-3');
    fireEvent.click(screen.getByRole('button', { name: '+ Înregistrare încasare' }));
    await screen.findByTestId('receipt-form');
    type('Plătitor *', 'Xenon SRL');
    // The payer's unpaid invoices come from the core.
    await screen.findByLabelText('Sumă alocată FCT-2');
    type('Sumă *', '30');
    expect(field('Sumă alocată FCT-2').value).toBe('30,00');

    // The cancelled receipt paid part of FCT-2 and all of FCT-5.
    unpaid = [xenon(2, 150), xenon(5, 200)];
    state.answers.anuleaza_chitanta = () => receipt({ status: 'anulata' });
    fireEvent.click(within(row.closest('tr')!).getByRole('button', { name: 'Mai multe acțiuni' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Anulează' }));
    const dialog = await screen.findByTestId('reason-dialog');
    fireEvent.change(within(dialog).getByLabelText('Motiv anulare *'), { target: { value: 'Plată returnată' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Confirmă anulare' }));
    await waitFor(() => expect(screen.queryByLabelText('Sumă alocată FCT-5')).not.toBeNull());
    const table = screen.getByTestId('allocation-table');
    expect(table.textContent).toMatch(/150,00\sRON/);
    expect(field('Sumă alocată FCT-2').value).toBe('30,00');
    expect(field('Sumă alocată FCT-5').value).toBe('');
  });

  it('a new payment spreads over the typed customer’s invoices only and sends those alone', async () => {
    const unpaid = (id: number, partner: [number, string], rest: number, moneda = 'RON') => ({
      id,
      seria: 'FCT',
      numar: id,
      data_emitere: `2025-01-0${id}`,
      partener_id: partner[0],
      partener_denumire: partner[1],
      cui_partener: null,
      total: rest,
      moneda,
      suma_incasata: 0,
      rest_de_plata: rest,
    });
    const { invoke } = installScreensCore({
      answers: {
        list_chitante: () => [],
        list_serii_chitante: () => [serie(1, 'CH', 0, true)],
        get_facturi_neplatite: () => [
          unpaid(1, [2, 'Yarrow SA'], 50),
          unpaid(2, [1, 'Xenon SRL'], 100, 'EUR'),
          unpaid(3, [1, 'Xenon SRL'], 200, 'EUR'),
        ],
        create_chitanta: (args) => receipt(args.data as Partial<Chitanta>),
      },
    });
    installShellFacilities();
    await renderAt('/incasari');
    await screen.findByText('Nu există chitanțe. Emite prima chitanță.');
    await settle();
    fireEvent.click(screen.getByRole('button', { name: '+ Înregistrare încasare' }));
    await screen.findByTestId('receipt-form');
    type('Plătitor *', 'Xenon SRL');
    type('Monedă', 'EUR');
    await screen.findByLabelText('Sumă alocată FCT-3');
    type('Sumă *', '250');
    const table = await screen.findByTestId('allocation-table');
    expect(
      within(table)
        .getAllByRole('row')
        .slice(1, -1)
        .map((r) => r.getAttribute('data-invoice')),
    ).toEqual(['FCT-2', 'FCT-3']);
    // Each remainder in its invoice's own currency.
    expect(table.textContent).toMatch(/200,00\sEUR/);
    expect(table.textContent).not.toMatch(/RON/);
    fireEvent.click(screen.getByRole('button', { name: 'Emite' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toContain('Încasare înregistrată cu succes.'));
    expect(callsOf(invoke, 'create_chitanta')[0]).toMatchObject({
      data: {
        firma_id: 7,
        serie_id: 1,
        platitor: 'Xenon SRL',
        suma: 250,
        moneda: 'EUR',
        alocari: [
          { factura_id: 2, suma_alocata: 100 },
          { factura_id: 3, suma_alocata: 150 },
        ],
      },
    });
  });
});

describe('amounts and dates typed the Romanian way', () => {
  const unpaidRow = {
    id: 2,
    seria: 'FCT',
    numar: 2,
    data_emitere: '2025-01-02',
    partener_id: 1,
    partener_denumire: 'Xenon SRL',
    cui_partener: null,
    total: 100,
    moneda: 'RON',
    suma_incasata: 0,
    rest_de_plata: 100,
  };

  async function openNewPayment() {
    const core = installScreensCore({
      answers: {
        list_chitante: () => [],
        list_serii_chitante: () => [serie(1, 'CH', 0, true)],
        get_facturi_neplatite: () => [unpaidRow],
        create_chitanta: (args) => receipt(args.data as Partial<Chitanta>),
      },
    });
    installShellFacilities();
    await renderAt('/incasari');
    await screen.findByText('Nu există chitanțe. Emite prima chitanță.');
    await settle();
    fireEvent.click(screen.getByRole('button', { name: '+ Înregistrare încasare' }));
    await screen.findByTestId('receipt-form');
    type('Plătitor *', 'Xenon SRL');
    await screen.findByLabelText('Sumă alocată FCT-2');
    return core;
  }

  it('spreads "12,5", takes an allocation typed "10,5" and sends both as numbers', async () => {
    const { invoke } = await openNewPayment();
    type('Sumă *', '12,5');
    const row = await screen.findByLabelText('Sumă alocată FCT-2');
    expect((row as HTMLInputElement).value).toBe('12,50');
    fireEvent.change(row, { target: { value: '10,5' } });
    expect((screen.getByLabelText('Sumă *') as HTMLInputElement).value).toBe('10,50');
    fireEvent.click(screen.getByRole('button', { name: 'Emite' }));
    await waitFor(() => expect(callsOf(invoke, 'create_chitanta')).toHaveLength(1));
    expect(callsOf(invoke, 'create_chitanta')[0]).toMatchObject({
      data: { suma: 10.5, alocari: [{ factura_id: 2, suma_alocata: 10.5 }] },
    });
  });

  it.each([
    [
      'an amount that is no number',
      { 'Sumă *': '12,5 lei' },
      '„Sumă”: „12,5 lei” nu este un număr. Scrieți de exemplu 1.250,50.',
    ],
    ['an empty issue date', { 'Sumă *': '12,5', 'Data emitere *': '' }, 'Completați câmpul „Data emitere”.'],
    [
      'an allocation that is no number',
      { 'Sumă *': '12,5', 'Sumă alocată FCT-2': '10,x' },
      '„Sumă alocată FCT-2”: „10,x” nu este un număr. Scrieți de exemplu 1.250,50.',
    ],
  ])('refuses %s with its message and sends nothing', async (_what, fields, message) => {
    const { invoke } = await openNewPayment();
    for (const [label, value] of Object.entries(fields)) {
      fireEvent.change(await screen.findByLabelText(label), { target: { value } });
    }
    fireEvent.click(screen.getByRole('button', { name: 'Emite' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toContain(message));
    expect(callsOf(invoke, 'create_chitanta')).toEqual([]);
  });
});

describe('changing the active company', () => {
  it.each([
    ['/incasari', '+ Înregistrare încasare', 'receipt-form'],
    ['/proforme', '+ Proformă nouă', 'proforma-form'],
  ])('closes the open form of %s', async (path, button, form) => {
    installScreensCore({ answers: { list_chitante: () => [], list_proforme: () => [] } });
    installShellFacilities();
    await renderAt(path);
    fireEvent.click(await screen.findByRole('button', { name: button }));
    expect(await screen.findByTestId(form)).toBeTruthy();
    act(() => useAppStore.getState().setActiveCompany(company({ id: 9, denumire: 'Beta Trans SRL' })));
    await settle();
    expect(screen.queryByTestId(form)).toBeNull();
  });
});

describe('the proformas screen', () => {
  const stored: Proforma = {
    id: 4,
    firma_id: 7,
    partener_id: 1,
    seria: 'PF',
    numar: 8,
    data_emitere: '2025-03-01',
    data_scadenta: null,
    moneda: 'RON',
    observatii: null,
    total_fara_tva: 100,
    total_tva: 21,
    total: 121,
    factura_id: null,
    created_at: null,
    partener_denumire: 'Client SRL',
    anulata: 0,
    data_anulare: null,
  };

  it('asks the core for its search, and shows the page it answers', async () => {
    const { invoke } = installScreensCore({
      answers: {
        list_proforme: () => [
          { ...stored, id: 1, numar: 12, partener_denumire: 'Alfa SRL' },
          { ...stored, id: 2, numar: 13, partener_denumire: 'Beta Trade' },
        ],
      },
    });
    installShellFacilities();
    await renderAt('/proforme');
    await screen.findByText('Beta Trade');
    const asked = () =>
      callsOf(invoke, 'list_proforme')
        .filter((a) => a.query)
        .at(-1);
    const first = { offset: 0, limit: LIST_PAGE_ROWS };
    expect(asked()).toEqual({ firmaId: 7, query: { search: '', ...first } });
    fireEvent.change(screen.getByLabelText('Caută'), { target: { value: 'beta' } });
    await waitFor(() => expect(asked()).toEqual({ firmaId: 7, query: { search: 'beta', ...first } }));
    await waitFor(() => expect(screen.queryByText('Alfa SRL')).toBeNull());
    expect(screen.getByText('Beta Trade')).toBeTruthy();
  });

  it('a new proforma is named by the number the core stored, not the one typed', async () => {
    const { invoke } = installScreensCore({
      partners: [partner()],
      answers: {
        list_proforme: () => [],
        list_serii_proforme: () => [serie(3, 'PF', 11, true)],
        create_proforma: (args) => ({ ...stored, numar: 14, seria: (args.data as { seria: string }).seria }),
      },
    });
    installShellFacilities();
    await renderAt('/proforme');
    await screen.findByText('Nu există facturi proforme.');
    await settle();
    fireEvent.click(screen.getByRole('button', { name: '+ Proformă nouă' }));
    fireEvent.change(field('Serie *'), { target: { value: '3' } });
    expect(field('Număr *').value).toBe('12');
    fireEvent.change(screen.getByLabelText('Denumire linia 1'), { target: { value: 'Consultanță' } });
    fireEvent.click(screen.getByRole('button', { name: 'Salvează proforma' }));
    await waitFor(() =>
      expect(screen.getByRole('status').textContent).toContain('Proforma PF14 a fost creată cu succes.'),
    );
    expect(callsOf(invoke, 'create_proforma')[0]).toMatchObject({
      data: { firma_id: 7, seria: 'PF', numar: 12, linii: [{ denumire: 'Consultanță', cantitate: 1, cota_tva: '21' }] },
    });
  });

  it('an edit refuses a number that is no whole number itself, and names a number another proforma holds', async () => {
    const { invoke } = installScreensCore({
      partners: [partner()],
      answers: {
        list_proforme: () => [stored],
        list_serii_proforme: () => [serie(3, 'PF', 11, true)],
        get_proforma: () => ({
          proforma: stored,
          lines: [
            {
              id: 1,
              proforma_id: 4,
              nr_linie: 1,
              denumire: 'Consultanță',
              um: 'buc',
              um_ubl: 'H87',
              cantitate: 1,
              pret_unitar: 100,
              cota_tva: '21',
              valoare_linie: 100,
              valoare_tva: 21,
            },
          ],
        }),
      },
      failing: {
        update_proforma: 'Database error: UNIQUE constraint failed: proforme.firma_id, proforme.seria, proforme.numar',
      },
    });
    installShellFacilities();
    await renderAt('/proforme');
    fireEvent.click(await screen.findByRole('button', { name: 'Editare' }));
    await waitFor(() => expect(field('Număr *').value).toBe('8'));
    fireEvent.change(field('Număr *'), { target: { value: '9,5' } });
    fireEvent.click(screen.getByRole('button', { name: 'Actualizează' }));
    expect(screen.getByRole('alert').textContent).toContain('Numărul proformei trebuie să fie un număr pozitiv.');
    expect(callsOf(invoke, 'update_proforma')).toEqual([]);

    fireEvent.change(field('Număr *'), { target: { value: '9' } });
    fireEvent.click(screen.getByRole('button', { name: 'Actualizează' }));
    await waitFor(() =>
      expect(screen.getByRole('alert').textContent).toContain(
        'Eroare: Seria PF cu numărul 9 este deja folosită de o altă proformă. Alegeți alt număr.',
      ),
    );
    expect(callsOf(invoke, 'update_proforma')).toHaveLength(1);
  });

  it('counts a search’s matches among all, and its form’s client list asks the core for the first of what is typed', async () => {
    const many = Array.from({ length: 1200 }, (_, i) => ({ ...stored, id: i + 1, numar: i + 1 }));
    const { invoke } = installScreensCore({
      partners: [partner({ id: 1, denumire: 'Ștefănescu SRL' }), partner({ id: 2, denumire: 'Zeta SRL' })],
      answers: { list_proforme: () => many, list_serii_proforme: () => [serie(3, 'PF', 11, true)] },
    });
    installShellFacilities();
    await renderAt('/proforme');
    const slow = { timeout: 5000 };
    await screen.findByText('Alfa Construct SRL — 1.200 de proforme', undefined, slow);
    fireEvent.change(screen.getByRole('textbox', { name: 'Caută' }), { target: { value: 'PF1199' } });
    await screen.findByText('Alfa Construct SRL — 1 din 1.200 de proforme', undefined, slow);

    fireEvent.click(screen.getByRole('button', { name: '+ Proformă nouă' }));
    fireEvent.change(field('Client'), { target: { value: 'stefan' } });
    expect(await screen.findByRole('option', { name: /Ștefănescu SRL/ }, slow)).toBeTruthy();
    expect(callsOf(invoke, 'list_partners').at(-1)).toEqual({ firmaId: 7, query: { search: 'stefan', limit: 20 } });
    // Neither the screen nor its form reads the company's whole lists of clients or articles.
    for (const list of ['list_partners', 'list_articole']) {
      expect(callsOf(invoke, list).filter((args) => args.query === undefined)).toEqual([]);
    }
  });

  it('the conversion panel proposes the next number of each series chosen, and reports a refused number', async () => {
    const { invoke } = installScreensCore({
      answers: {
        list_proforme: () => [stored],
        list_serii_facturi: () => [serie(1, 'FCT', 41, true), serie(2, 'EXP', 6)],
      },
      failing: { create_factura_din_proforma: 'Database error: UNIQUE constraint failed: facturi.firma_id' },
    });
    installShellFacilities([true]);
    await renderAt('/proforme');
    fireEvent.click(await screen.findByRole('button', { name: 'Creare factură' }));
    await waitFor(() => expect(field('Număr factură *').value).toBe('42'));
    fireEvent.change(field('Serie factură *'), { target: { value: '2' } });
    expect(field('Număr factură *').value).toBe('7');
    fireEvent.click(screen.getByRole('button', { name: 'Creează factura' }));
    await waitFor(() =>
      expect(screen.getByRole('alert').textContent).toContain(
        'Eroare la creare factură: Seria EXP cu numărul 7 este deja folosită de o altă factură. Alegeți alt număr.',
      ),
    );
    expect(callsOf(invoke, 'create_factura_din_proforma')).toEqual([
      { proformaId: 4, seriaFactura: 'EXP', numarFactura: 7 },
    ]);
  });
});
