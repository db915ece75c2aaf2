import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Invoice, Serie } from '../../api/types';
import { resetStore } from '../../test/fakeCore';
import { callsOf, installScreensCore, installShellFacilities } from '../../test/fakeScreensCore';
import { invoice, receipt } from '../../test/fixtures';
import { renderAt } from '../../test/renderApp';
import { answerInvoiceList } from '../../test/invoicePages';
import { LIST_PAGE_ROWS } from '../../api/queries';
import { SHELL_OPS } from '../../shell/facilities';
import { useAppStore } from '../../shell/store';

const receiptSeries: Serie[] = [
  { id: 6, firma_id: 7, serie: 'CHT', numar_curent: 0, numar_start: 1, implicita: true, created_at: null },
];

/** A core that keeps the invoices: a cancellation, a storno, a deletion or a receipt shows in the next listing. */
function installListCore(
  rows: Invoice[],
  failing: Record<string, string> = {},
  extra: Record<string, (args: Record<string, unknown>) => unknown> = {},
) {
  let invoices = rows;
  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    list_invoices: (a) => answerInvoiceList(invoices, a),
    list_serii_chitante: () => receiptSeries,
    anulare_factura: (a) => {
      invoices = invoices.map((i) => (i.id === a.id ? { ...i, anulata: 1, motiv_anulare: a.motiv as string } : i));
      return null;
    },
    stornare_factura: (a) => {
      const original = invoices.find((i) => i.id === a.id)!;
      const storno = { ...original, id: 99, numar: 13, total: -original.total, storno_ref_id: original.id };
      invoices = [storno, ...invoices.map((i) => (i.id === a.id ? { ...i, stornata: 1 } : i))];
      return storno;
    },
    delete_invoice: (a) => {
      // An invoice turned out of a proforma is held by it.
      if (a.id === 2) throw new Error('Database error: FOREIGN KEY constraint failed');
      invoices = invoices.filter((i) => i.id !== a.id);
      return null;
    },
    create_chitanta: (a) => {
      const data = a.data as { factura_id: number; suma: number };
      invoices = invoices.map((i) =>
        i.id === data.factura_id ? { ...i, suma_incasata: i.suma_incasata + data.suma } : i,
      );
      return { id: 1 };
    },
  };
  return installScreensCore({ answers: { ...answers, ...extra }, failing });
}

const row = (id: number) => screen.getByTestId(`invoice-row-${id}`);
const cells = (id: number) =>
  within(row(id))
    .getAllByRole('cell')
    .map((c) => c.textContent);
const status = () => screen.queryByRole('status');

function openMenu(id: number) {
  fireEvent.click(within(row(id)).getByRole('button', { name: 'Acțiuni' }));
  return screen.getByRole('menu');
}

function choose(id: number, entry: string) {
  fireEvent.click(within(openMenu(id)).getByRole('menuitem', { name: entry }));
}

async function openList(
  rows: Invoice[],
  answers: boolean[] = [],
  failing: Record<string, string> = {},
  extra: Record<string, (args: Record<string, unknown>) => unknown> = {},
) {
  const core = installListCore(rows, failing, extra);
  const shell = installShellFacilities(answers);
  await renderAt('/facturi');
  await screen.findByRole('heading', { name: 'Facturi emise' });
  return { ...core, shell };
}

beforeEach(() => {
  resetStore();
});

const issued = invoice({
  id: 1,
  seria: 'FCT',
  numar: 12,
  data_emitere: '2025-03-10',
  data_scadenta: '2025-04-09',
  partener_denumire: 'Beta SRL',
  total: 1234.5,
  suma_incasata: 234.5,
});

describe('invoice list', () => {
  it('shows each invoice with its amounts in the Romanian form and its badges', async () => {
    await openList([issued, invoice({ id: 2, numar: 11, moneda: 'EUR', total: 50, status_depunere: 'depusa' })]);
    await waitFor(() => expect(screen.getByText('Alfa Construct SRL — 2 facturi')).toBeTruthy());
    expect(cells(1).slice(0, 7)).toEqual([
      'FCT12',
      '10.03.2025',
      '09.04.2025',
      'Beta SRL',
      '1.234,50\u00a0RON',
      'Nouă',
      'Parțial (234,50\u00a0RON)',
    ]);
    expect(cells(2).slice(4, 7)).toEqual(['50,00\u00a0EUR', 'Depusă', 'Neîncasată']);
    expect(
      within(openMenu(2))
        .getAllByRole('menuitem')
        .map((e) => e.textContent),
    ).toEqual(['Vizualizare']);
  });

  it('opens a row menu under its button, or above it where the window ends below', async () => {
    await openList([issued]);
    await waitFor(() => expect(cells(1)[5]).toBe('Nouă'));
    const button = within(row(1)).getByRole('button', { name: 'Acțiuni' });
    const height = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetHeight')!;
    const width = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetWidth')!;
    Object.defineProperty(HTMLElement.prototype, 'offsetHeight', { configurable: true, get: () => 300 });
    Object.defineProperty(HTMLElement.prototype, 'offsetWidth', { configurable: true, get: () => 192 });
    try {
      for (const [buttonTop, menuTop] of [
        [100, '128px'],
        [700, '396px'],
      ] as const) {
        button.getBoundingClientRect = () => ({ top: buttonTop, bottom: buttonTop + 24, right: 900 }) as DOMRect;
        fireEvent.click(button);
        const menu = screen.getByRole('menu');
        expect([buttonTop, menu.style.top, menu.style.left]).toEqual([buttonTop, menuTop, '708px']);
        fireEvent.click(button);
      }
    } finally {
      Object.defineProperty(HTMLElement.prototype, 'offsetHeight', height);
      Object.defineProperty(HTMLElement.prototype, 'offsetWidth', width);
    }
  });

  it('cancels through the in-page reason dialog; closing it or an empty reason does nothing', async () => {
    const { invoke } = await openList([issued]);
    await waitFor(() => expect(cells(1)[5]).toBe('Nouă'));
    choose(1, 'Anulare');
    fireEvent.click(await screen.findByRole('button', { name: 'Renunță' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    choose(1, 'Anulare');
    const blank = await screen.findByRole('dialog', { name: 'Motivul anulării facturii:' });
    fireEvent.change(within(blank).getByRole('textbox'), { target: { value: '   ' } });
    expect((within(blank).getByRole('button', { name: 'Confirmă anulare' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(within(blank).getByRole('button', { name: 'Renunță' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(callsOf(invoke, 'anulare_factura')).toEqual([]);

    // A reason of spaces is refused as on the detail screen, however the dialog is confirmed.
    choose(1, 'Anulare');
    const spaces = await screen.findByRole('dialog', { name: 'Motivul anulării facturii:' });
    fireEvent.change(within(spaces).getByRole('textbox'), { target: { value: '   ' } });
    fireEvent.submit(spaces);
    await act(async () => {});
    expect(callsOf(invoke, 'anulare_factura')).toEqual([]);
    if (screen.queryByRole('dialog')) fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    choose(1, 'Anulare');
    const dialog = await screen.findByRole('dialog', { name: 'Motivul anulării facturii:' });
    fireEvent.change(within(dialog).getByRole('textbox'), { target: { value: 'Client greșit' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Confirmă anulare' }));
    await waitFor(() => expect(status()?.textContent).toContain('Factura a fost anulată.'));
    expect(callsOf(invoke, 'anulare_factura')).toEqual([{ id: 1, motiv: 'Client greșit' }]);
    await waitFor(() => expect(cells(1)[5]).toBe('Anulată'));
    expect(within(openMenu(1)).queryByRole('menuitem', { name: 'Anulare' })).toBeNull();
  });

  it('reverses after yes and lists the storno invoice', async () => {
    const { invoke, shell } = await openList([issued], [false, true]);
    choose(1, 'Stornare');
    await waitFor(() => expect(shell).toHaveBeenCalledTimes(1));
    expect(callsOf(invoke, 'stornare_factura')).toEqual([]);
    choose(1, 'Stornare');
    await waitFor(() => expect(status()?.textContent).toContain('Factură stornată. Storno: FCT13'));
    await waitFor(() => expect(cells(99)[6]).toBe('Storno'));
    expect(cells(1)[6]).toBe('Storno');
    expect(screen.getByText('Alfa Construct SRL — 2 facturi')).toBeTruthy();
    // The original, now mirrored by its reversal, is offered neither an edit nor a receipt.
    const entries = within(openMenu(1))
      .getAllByRole('menuitem')
      .map((e) => e.textContent);
    expect(entries).not.toContain('Editare');
    expect(entries).not.toContain('Emite chitanță');
  });

  it('shows an invoice imported without a client as needing one, leading to its editor', async () => {
    await openList([issued, invoice({ id: 3, numar: 14, partener_id: null, partener_denumire: null })]);
    const needs = await within(row(3)).findByTestId('needs-client');
    expect(needs.textContent).toBe('Fără client — alegeți-l');
    expect(needs.getAttribute('href')).toBe('/factura/3/editare');
    expect(within(row(1)).queryByTestId('needs-client')).toBeNull();
  });

  it("opens an invoice's screens from its row's links by a plain click only", async () => {
    await openList([issued, invoice({ id: 3, numar: 14, partener_id: null, partener_denumire: null })]);
    const needs = await within(row(3)).findByTestId('needs-client');
    const list = () => screen.queryByRole('heading', { name: 'Facturi emise' });
    // A click with a modifier key is the window's own: the list stays.
    expect(fireEvent.click(needs, { ctrlKey: true })).toBe(true);
    expect(list()).toBeTruthy();
    // A plain one opens the editor in the window, instead of loading the page anew.
    expect(fireEvent.click(needs)).toBe(false);
    await waitFor(() => expect(list()).toBeNull());
    await screen.findByText('Se încarcă...');
  });

  it('proposes the unpaid remainder as the receipt and shows the invoice paid afterwards', async () => {
    const { invoke } = await openList([issued]);
    choose(1, 'Emite chitanță');
    const form = await screen.findByTestId('receipt-form');
    expect(within(form).getByText('Emitere chitanță pentru FCT12')).toBeTruthy();
    expect((within(form).getByLabelText('Sumă (RON) *') as HTMLInputElement).value).toBe('1000,00');
    expect((within(form).getByLabelText('Serie chitanță *') as HTMLSelectElement).value).toBe('6');
    expect(within(openMenu(1)).getByRole('menuitem', { name: 'Anulează chitanță' })).toBeTruthy();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    fireEvent.mouseDown(document.body);

    fireEvent.change(within(form).getByLabelText('Plătitor *'), { target: { value: ' ' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Emite chitanță' }));
    expect(screen.getByRole('alert').textContent).toContain('Plătitorul este obligatoriu.');
    fireEvent.change(within(form).getByLabelText('Plătitor *'), { target: { value: 'Beta SRL' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Emite chitanță' }));
    await waitFor(() => expect(status()?.textContent).toContain('Chitanță emisă pentru factura FCT12.'));
    expect(callsOf(invoke, 'create_chitanta')[0]!.data).toMatchObject({
      factura_id: 1,
      serie_id: 6,
      suma: 1000,
      alocari: [{ factura_id: 1, suma_alocata: 1000 }],
    });
    expect(screen.queryByTestId('receipt-form')).toBeNull();
    await waitFor(() => expect(cells(1)[6]).toBe('Încasată'));
    expect(within(openMenu(1)).queryByRole('menuitem', { name: 'Emite chitanță' })).toBeNull();
  });

  it('asks before the receipt form drops typed text: closing, another invoice, a link, the company switch', async () => {
    const { shell } = await openList([issued, invoice({ id: 2, numar: 11 })], [false, false, false, false, false]);
    const asked = () => shell.mock.calls.filter(([op]) => op === SHELL_OPS.ask).length;
    const form = () => screen.queryByTestId('receipt-form');
    const selector = () => screen.getByRole('combobox', { name: 'Firma activă' }) as HTMLSelectElement;
    choose(1, 'Emite chitanță');
    fireEvent.input(within(await screen.findByTestId('receipt-form')).getByLabelText('Plătitor *'), {
      target: { value: 'Scris de mână' },
    });

    for (const leave of [
      () => fireEvent.click(within(form()!).getByRole('button', { name: 'Închide' })),
      () => fireEvent.click(within(form()!).getByRole('button', { name: 'Ieșire' })),
      () => choose(1, 'Anulează chitanță'),
      () => choose(2, 'Emite chitanță'),
      () => fireEvent.click(screen.getByRole('link', { name: 'Acasă' })),
      () => fireEvent.change(selector(), { target: { value: '9' } }),
    ]) {
      leave();
      await act(async () => {});
    }
    // Five answers of no, then the header's question answered yes: the switch closes the form.
    expect(asked()).toBe(6);
    await waitFor(() => expect(useAppStore.getState().activeCompany?.id).toBe(9));
    expect(form()).toBeNull();
  });

  it('keeps typed text while the user says no, and drops it on yes; an untouched form closes without a question', async () => {
    const { shell } = await openList([issued, invoice({ id: 2, numar: 11 })], [false, true]);
    const asked = () => shell.mock.calls.filter(([op]) => op === SHELL_OPS.ask).length;
    const form = () => screen.queryByTestId('receipt-form');
    choose(1, 'Emite chitanță');
    fireEvent.input(within(await screen.findByTestId('receipt-form')).getByLabelText('Plătitor *'), {
      target: { value: 'Scris de mână' },
    });
    choose(2, 'Emite chitanță');
    await act(async () => {});
    expect(within(form()!).getByText('Emitere chitanță pentru FCT12')).toBeTruthy();
    expect((within(form()!).getByLabelText('Plătitor *') as HTMLInputElement).value).toBe('Scris de mână');
    choose(2, 'Emite chitanță');
    await waitFor(() => expect(within(form()!).getByText('Emitere chitanță pentru FCT11')).toBeTruthy());
    expect(asked()).toBe(2);
    fireEvent.click(within(form()!).getByRole('button', { name: 'Ieșire' }));
    await waitFor(() => expect(form()).toBeNull());
    expect(asked()).toBe(2);
  });

  it('deletes after yes, closing its open receipt form; a refusal keeps the row', async () => {
    const { shell } = await openList(
      [issued, invoice({ id: 2, numar: 11 })],
      [true, true],
      {},
      {
        // Only invoice 1 is paid, by one active receipt.
        list_chitante: (a) => (a.facturaId === 1 ? [receipt({ serie: 'CH', numar: 1, suma: 300 })] : []),
      },
    );
    choose(2, 'Șterge');
    await waitFor(() =>
      expect(screen.getByRole('alert').textContent).toContain(
        'Eroare ștergere: Factura nu poate fi ștearsă: o proformă sau o factură de stornare o folosește.',
      ),
    );
    expect(row(2)).toBeTruthy();

    choose(1, 'Emite chitanță');
    await screen.findByTestId('receipt-form');
    choose(1, 'Șterge');
    await waitFor(() => expect(status()?.textContent).toContain('Factura a fost ștearsă.'));
    const questions = shell.mock.calls.map((call) => ((call as unknown[])[1] as { message: string }).message);
    expect(questions[0]).not.toContain('Chitanț');
    expect(questions[1]).toContain('Chitanța CH-1 (300,00\u00a0RON) plătește această factură');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByTestId('receipt-form')).toBeNull();
    await waitFor(() => expect(screen.queryByTestId('invoice-row-1')).toBeNull());
  });

  describe('tax-authority entries of an invoice refused after upload', () => {
    const refused = invoice({
      ...issued,
      xml_path: '/data/xml/7/FCT_12.xml',
      index_incarcare: '5001',
      status_depunere: 'eroare',
    });
    const sent: Record<string, unknown> = {
      generate_xml: { id: 1 },
      validate_xml: { xmlPath: '/data/xml/7/FCT_12.xml' },
      upload_xml: { invoiceId: 1, modTest: false },
      check_status: { indexIncarcare: '5001', firmaId: 7 },
    };

    it.each<[string, string, unknown, string]>([
      ['Generare XML', 'generate_xml', '/data/xml/7/FCT_12.xml', 'XML generat: /data/xml/7/FCT_12.xml'],
      ['Validare XML', 'validate_xml', { valid: true, message: '' }, 'XML valid!'],
      ['Validare XML', 'validate_xml', { valid: false, message: 'BR-RO-010' }, 'Invalid: BR-RO-010'],
      [
        'Re-upload ANAF',
        'upload_xml',
        { success: true, index_incarcare: '5002', message: '' },
        'Încărcat cu succes! Index: 5002',
      ],
      ['Re-upload ANAF', 'upload_xml', { success: false, message: 'Fișier respins' }, 'Fișier respins'],
      ['Verificare stare', 'check_status', { execution_status: 'nok', message: '' }, 'Stare: nok'],
    ])('%s (%s) answering %j is shown as info', async (entry, command, answer, text) => {
      const { invoke } = await openList([refused], [], {}, { [command]: () => answer });
      choose(1, entry);
      await waitFor(() => expect(status()?.textContent).toContain(text));
      expect(callsOf(invoke, command)).toEqual([sent[command]]);
    });

    it.each([
      ['Generare XML', 'generate_xml', 'Eroare generare XML: '],
      ['Validare XML', 'validate_xml', 'Eroare validare: '],
      ['Re-upload ANAF', 'upload_xml', 'Eroare upload ANAF: '],
      ['Verificare stare', 'check_status', 'Eroare verificare stare: '],
    ])('%s failing shows its prefix and the error as received', async (entry, command, prefix) => {
      await openList([refused], [], { [command]: 'HTTP error: connection refused' });
      choose(1, entry);
      await waitFor(() =>
        expect(screen.getByRole('alert').textContent).toContain(`${prefix}HTTP error: connection refused`),
      );
    });
  });

  it('asks the core for the filters, the order and the page it shows, and shows what it answers', async () => {
    const { invoke } = await openList([issued, invoice({ id: 2, seria: 'AB', numar: 3, data_emitere: '2025-01-02' })]);
    await waitFor(() => expect(screen.getAllByTestId(/^invoice-row-/)).toHaveLength(2));
    const asked = () => callsOf(invoke, 'list_invoices').at(-1);
    const first = { offset: 0, limit: LIST_PAGE_ROWS };
    const newestFirst = { sort: 'data_emitere', direction: 'desc' };
    expect(asked()).toEqual({ firmaId: 7, query: { ...newestFirst, status: 'toate', ...first } });

    fireEvent.change(screen.getByLabelText('Căutare'), { target: { value: 'zzz' } });
    expect(await screen.findByText('Nicio factură găsită pentru filtrele curente.')).toBeTruthy();
    expect(asked()).toEqual({ firmaId: 7, query: { ...newestFirst, search: 'zzz', status: 'toate', ...first } });
    fireEvent.click(screen.getByRole('button', { name: 'Resetează filtre' }));
    expect(screen.queryByRole('button', { name: 'Resetează filtre' })).toBeNull();
    const order = () => screen.getAllByTestId(/^invoice-row-/).map((r) => r.dataset.testid);
    await waitFor(() => expect(order()).toEqual(['invoice-row-1', 'invoice-row-2']));

    // A status and both bounds typed the Romanian way: the days reach the core as "YYYY-MM-DD".
    fireEvent.change(screen.getByLabelText('Status SPV'), { target: { value: 'eroare' } });
    fireEvent.change(document.getElementById('facturi-de-la')!, { target: { value: '01.01.2025' } });
    fireEvent.change(document.getElementById('facturi-pana-la')!, { target: { value: '31.01.2025' } });
    await waitFor(() =>
      expect(asked()).toEqual({
        firmaId: 7,
        query: { ...newestFirst, status: 'eroare', de_la: '2025-01-01', pana_la: '2025-01-31', ...first },
      }),
    );
    fireEvent.click(screen.getByRole('button', { name: 'Resetează filtre' }));
    await waitFor(() => expect(order()).toEqual(['invoice-row-1', 'invoice-row-2']));

    // A header asks for its order; the rows come back in the order the core answers.
    fireEvent.click(screen.getByRole('button', { name: 'Dată ▼' }));
    await waitFor(() => expect(order()).toEqual(['invoice-row-2', 'invoice-row-1']));
    expect(asked()).toEqual({
      firmaId: 7,
      query: { sort: 'data_emitere', direction: 'asc', status: 'toate', ...first },
    });
    expect(screen.getByRole('button', { name: 'Dată ▲' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Total' }));
    await waitFor(() =>
      expect(asked()).toEqual({ firmaId: 7, query: { sort: 'total', direction: 'desc', status: 'toate', ...first } }),
    );
  });
});
