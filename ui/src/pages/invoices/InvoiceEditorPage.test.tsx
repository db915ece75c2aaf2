import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { InvoiceLine, Serie } from '../../api/types';
import { resetStore } from '../../test/fakeCore';
import { callsOf, installScreensCore, installShellFacilities, partner } from '../../test/fakeScreensCore';
import { company, invoice } from '../../test/fixtures';
import { useAppStore } from '../../shell/store';
import { renderAt } from '../../test/renderApp';
import { answerInvoiceList } from '../../test/invoicePages';
import { SHELL_OPS } from '../../shell/facilities';
import { UNSAVED_QUESTION } from '../../lib/unsavedChanges';

const serie = (id: number, text: string, overrides: Partial<Serie> = {}): Serie => ({
  id,
  firma_id: 7,
  serie: text,
  numar_curent: 0,
  numar_start: 1,
  implicita: false,
  created_at: null,
  ...overrides,
});

const storedLine: InvoiceLine = {
  id: 1,
  factura_id: 5,
  nr_linie: 1,
  denumire: 'Piese',
  um: 'Bucată',
  um_ubl: 'H87',
  cantitate: 1.125,
  pret_unitar: 8,
  cota_tva: '9',
  valoare_linie: 9,
  valoare_tva: 0.81,
};

const beta = partner({ id: 3, firma_id: 7, denumire: 'Beta Distribuție SRL', cui: 'RO123' });

async function openEditor(path: string, series: Serie[], extra: Parameters<typeof installScreensCore>[0] = {}) {
  const core = installScreensCore({
    partners: [beta],
    ...extra,
    answers: {
      list_serii_facturi: () => series,
      get_invoice: () => ({
        invoice: invoice({ id: 5, seria: 'VECHE', numar: 4, data_scadenta: '2025-02-01', observatii: 'Nota' }),
        lines: [storedLine],
      }),
      create_invoice: () => invoice({ id: 77 }),
      generate_xml: () => '/tmp/f.xml',
      validate_xml: () => ({ valid: true, message: '' }),
      ...extra.answers,
    },
  });
  await renderAt(path);
  await screen.findByRole('heading', { name: path.endsWith('noua') ? 'Factura noua' : 'Editare factura' });
  return core;
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

/** Picks Beta from the client suggestions, as a click does. */
async function pickClient() {
  fireEvent.change(screen.getByRole('combobox', { name: 'Client' }), { target: { value: 'Beta' } });
  fireEvent.mouseDown(await screen.findByRole('option', { name: /Beta Distribuție SRL/ }));
}

beforeEach(() => {
  resetStore();
});

describe('invoice editor', () => {
  it('a new invoice starts from the default series and proposes its next number; another series proposes its own', async () => {
    await openEditor('/factura/noua', [
      serie(1, 'A', { numar_curent: 7 }),
      serie(2, 'FCT', { implicita: true, numar_start: 50 }),
    ]);
    await waitFor(() => expect(field('Seria').value).toBe('2'));
    expect(field('Număr').value).toBe('50');
    fireEvent.change(field('Seria'), { target: { value: '1' } });
    expect(field('Număr').value).toBe('8');
    // The empty entry changes nothing.
    fireEvent.change(field('Seria'), { target: { value: '' } });
    expect(field('Seria').value).toBe('1');
    expect(field('Număr').value).toBe('8');
  });

  it('without series the series is typed in upper case, and a save without a number is refused', async () => {
    const { invoke } = await openEditor('/factura/noua', []);
    expect(field('Seria').placeholder).toBe('Nu ai serii. Adaugă în Setări.');
    fireEvent.change(field('Seria'), { target: { value: 'fct' } });
    expect(field('Seria').value).toBe('FCT');
    fireEvent.change(screen.getByLabelText('Denumire linia 1'), { target: { value: 'Servicii' } });
    fireEvent.submit(screen.getByRole('form', { name: 'Factura' }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'Serie și număr sunt obligatorii.');
    expect(callsOf(invoke, 'create_invoice')).toHaveLength(0);
  });

  it('editing fills the stored invoice, keeps a third decimal, and leaves a series it does not know unselected', async () => {
    await openEditor('/factura/5/editare', [serie(1, 'FCT', { numar_curent: 9 })]);
    await waitFor(() => expect(field('Număr').value).toBe('4'));
    expect(field('Seria').value).toBe('');
    expect(field('Data scadenței').value).toBe('01.02.2025');
    expect(field('Observații').value).toBe('Nota');
    expect(field('Cantitate linia 1').value).toBe('1,125');
    expect(field('Preț unitar linia 1').value).toBe('8,00');
    fireEvent.change(field('Seria'), { target: { value: '1' } });
    expect(field('Număr').value).toBe('10');
  });

  it('editing selects the stored invoice’s series even when the invoice and the series arrive together', async () => {
    const { invoke } = await openEditor('/factura/5/editare', [serie(2, 'FCT'), serie(1, 'VECHE')]);
    await waitFor(() => expect(field('Număr').value).toBe('4'));
    expect(field('Seria').value).toBe('1');
    fireEvent.submit(screen.getByRole('form', { name: 'Factura' }));
    await waitFor(() => expect(callsOf(invoke, 'update_invoice')).toHaveLength(1));
  });

  it('emptied due date and notes are sent as "" so that the update stores the change', async () => {
    const { invoke } = await openEditor('/factura/5/editare', [serie(1, 'VECHE')]);
    await waitFor(() => expect(field('Observații').value).toBe('Nota'));
    fireEvent.change(field('Observații'), { target: { value: '' } });
    fireEvent.change(field('Data scadenței'), { target: { value: '' } });
    fireEvent.submit(screen.getByRole('form', { name: 'Factura' }));
    await waitFor(() => expect(callsOf(invoke, 'update_invoice')).toHaveLength(1));
    const { data } = callsOf(invoke, 'update_invoice')[0] as { data: Record<string, unknown> };
    expect(data.data_scadenta).toBe('');
    expect(data.observatii).toBe('');
    expect(data.linii).toEqual([
      { denumire: 'Piese', um: 'Bucată', um_ubl: 'H87', cantitate: 1.125, pret_unitar: 8, cota_tva: '9' },
    ]);
  });

  const lineField = (name: string) => screen.getByLabelText(name) as HTMLInputElement;

  it('reads quantities and prices typed the Romanian way, and refuses a line that does not read', async () => {
    const { invoke } = await openEditor('/factura/noua', [serie(1, 'FCT', { implicita: true })]);
    await waitFor(() => expect(field('Număr').value).toBe('1'));
    await pickClient();
    fireEvent.change(lineField('Denumire linia 1'), { target: { value: 'Servicii' } });
    fireEvent.change(lineField('Cantitate linia 1'), { target: { value: '2,5' } });
    fireEvent.change(lineField('Preț unitar linia 1'), { target: { value: '99,x' } });
    fireEvent.submit(screen.getByRole('form', { name: 'Factura' }));
    expect(await screen.findByRole('alert')).toHaveProperty(
      'textContent',
      '„Preț unitar linia 1”: „99,x” nu este un număr. Scrieți de exemplu 1.250,50.',
    );
    expect(callsOf(invoke, 'create_invoice')).toHaveLength(0);
    fireEvent.change(lineField('Preț unitar linia 1'), { target: { value: '99,99' } });
    expect(screen.getByTestId('invoice-line-1').textContent).toContain('249,98');
    fireEvent.submit(screen.getByRole('form', { name: 'Factura' }));
    await waitFor(() => expect(callsOf(invoke, 'create_invoice')).toHaveLength(1));
    const { data } = callsOf(invoke, 'create_invoice')[0] as { data: { linii: unknown[] } };
    expect(data.linii).toEqual([
      { denumire: 'Servicii', um: 'Bucată', um_ubl: 'H87', cantitate: 2.5, pret_unitar: 99.99, cota_tva: '21' },
    ]);
  });

  describe('a validation that ends after the user moved on', () => {
    /** A new invoice saved with its validation held; resolves the validation when called. */
    async function saveWithHeldValidation(extra: Parameters<typeof installScreensCore>[0] = {}) {
      let validated: (answer: { valid: boolean; message: string }) => void = () => {};
      const core = await openEditor('/factura/noua', [serie(1, 'FCT', { implicita: true })], {
        ...extra,
        answers: {
          validate_xml: () => new Promise((ok) => (validated = ok)),
          list_invoices: (args) => answerInvoiceList([invoice({ id: 5, seria: 'VECHE', numar: 4 })], args),
          ...extra.answers,
        },
      });
      await waitFor(() => expect(field('Număr').value).toBe('1'));
      await pickClient();
      fireEvent.change(lineField('Denumire linia 1'), { target: { value: 'Servicii' } });
      fireEvent.change(lineField('Cantitate linia 1'), { target: { value: '1' } });
      fireEvent.change(lineField('Preț unitar linia 1'), { target: { value: '10' } });
      fireEvent.submit(screen.getByRole('form', { name: 'Factura' }));
      await waitFor(() => expect(callsOf(core.invoke, 'validate_xml')).toHaveLength(1));
      return (answer = { valid: true, message: '' }) => act(async () => validated(answer));
    }

    it('leaves another invoice’s editor and its typed text in place, and tells the outcome above it', async () => {
      const end = await saveWithHeldValidation();
      const nav = within(screen.getByRole('navigation'));
      if (!nav.queryByRole('link', { name: 'Facturi' }))
        fireEvent.click(nav.getByRole('button', { name: 'Facturare' }));
      fireEvent.click(nav.getByRole('link', { name: 'Facturi' }));
      await act(async () => {
        await vi.dynamicImportSettled();
      });
      fireEvent.click(within(await screen.findByTestId('invoice-row-5')).getByRole('button', { name: 'Acțiuni' }));
      fireEvent.click(within(screen.getByRole('menu')).getByRole('menuitem', { name: 'Editare' }));
      await act(async () => {
        await vi.dynamicImportSettled();
      });
      await screen.findByRole('heading', { name: 'Editare factura' });
      await waitFor(() => expect(field('Observații').value).toBe('Nota'));
      fireEvent.input(field('Observații'), { target: { value: 'text scris acum' } });

      await end();
      expect(await screen.findByTestId('background-notice')).toHaveProperty(
        'textContent',
        expect.stringContaining('Factura FCT1 a fost salvată, iar XML-ul ei este valid.'),
      );
      expect(screen.getByRole('heading', { name: 'Editare factura' })).toBeTruthy();
      expect(field('Observații').value).toBe('text scris acum');
    });

    it('keeps this form when the user typed in it since the save', async () => {
      const end = await saveWithHeldValidation();
      fireEvent.input(field('Observații'), { target: { value: 'încă ceva' } });
      await end();
      await screen.findByText(/a fost salvată, iar XML-ul ei este valid/);
      expect(field('Observații').value).toBe('încă ceva');
      expect(screen.getByRole('form', { name: 'Factura' })).toBeTruthy();
    });

    it('opens the saved invoice when the user waited on the untouched form', async () => {
      const end = await saveWithHeldValidation();
      await end();
      // The detail screen's own chunk arrives first.
      await act(async () => {
        await vi.dynamicImportSettled();
      });
      await waitFor(() => expect(screen.queryByRole('form', { name: 'Factura' })).toBeNull());
      expect(screen.queryByTestId('background-notice')).toBeNull();
    });
  });

  it('Enter in a field holds back the submit it would start; in the notes it still breaks the line', async () => {
    await openEditor('/factura/noua', [serie(1, 'FCT', { implicita: true })]);
    await waitFor(() => expect(field('Număr').value).toBe('1'));
    await pickClient();
    fireEvent.change(lineField('Denumire linia 1'), { target: { value: 'Servicii' } });
    fireEvent.change(lineField('Cantitate linia 1'), { target: { value: '3' } });
    // fireEvent answers false when the page kept the key's default action: the window's submit on Enter.
    for (const label of ['Cantitate linia 1', 'Preț unitar linia 1', 'Denumire linia 1', 'Număr', 'Data emitere']) {
      expect(fireEvent.keyDown(field(label), { key: 'Enter' }), label).toBe(false);
    }
    expect(fireEvent.keyDown(field('Observații'), { key: 'Enter' })).toBe(true);
    expect(fireEvent.keyDown(field('Cantitate linia 1'), { key: 'Tab' })).toBe(true);
  });

  it('a line worth exactly 1.005 shows 1,01', async () => {
    await openEditor('/factura/noua', [serie(1, 'FCT', { implicita: true })]);
    fireEvent.change(lineField('Denumire linia 1'), { target: { value: 'Servicii' } });
    fireEvent.change(lineField('Preț unitar linia 1'), { target: { value: '1,005' } });
    expect(screen.getByTestId('invoice-line-1').textContent).toContain('1,01');
  });

  it('an empty client, or one typed and never picked, stops the save; Enter in the search picks and never saves', async () => {
    const { invoke } = await openEditor('/factura/noua', [serie(1, 'FCT', { implicita: true })]);
    await waitFor(() => expect(field('Număr').value).toBe('1'));
    fireEvent.change(lineField('Denumire linia 1'), { target: { value: 'Servicii' } });
    fireEvent.change(lineField('Preț unitar linia 1'), { target: { value: '10' } });
    fireEvent.submit(screen.getByRole('form', { name: 'Factura' }));
    expect(await screen.findByRole('alert')).toHaveProperty(
      'textContent',
      'O factură nu poate fi emisă fără client. Alegeți clientul facturii.',
    );
    expect(callsOf(invoke, 'create_invoice')).toHaveLength(0);
    const search = screen.getByRole('combobox', { name: 'Client' });
    fireEvent.change(search, { target: { value: 'Bet' } });
    await screen.findByRole('option', { name: /Beta Distribuție SRL/ }, { timeout: 5000 });
    // The core finds the first clients of what is typed; the editor never reads the company's whole lists.
    expect(callsOf(invoke, 'list_partners').at(-1)).toEqual({ firmaId: 7, query: { search: 'Bet', limit: 15 } });
    for (const list of ['list_partners', 'list_articole']) {
      expect(callsOf(invoke, list).filter((args) => args.query === undefined)).toEqual([]);
    }
    expect(fireEvent.keyDown(search, { key: 'Enter' })).toBe(false);
    fireEvent.submit(screen.getByRole('form', { name: 'Factura' }));
    expect(await screen.findByRole('alert')).toHaveProperty(
      'textContent',
      'Clientul „Bet” nu a fost ales din listă. Alegeți clientul din lista de sugestii.',
    );
    expect(callsOf(invoke, 'create_invoice')).toHaveLength(0);
    fireEvent.keyDown(search, { key: 'ArrowDown' });
    fireEvent.keyDown(search, { key: 'ArrowDown' });
    fireEvent.keyDown(search, { key: 'Enter' });
    expect((search as HTMLInputElement).value).toBe('Beta Distribuție SRL');
    expect(callsOf(invoke, 'create_invoice')).toHaveLength(0);
    fireEvent.submit(screen.getByRole('form', { name: 'Factura' }));
    await waitFor(() => expect(callsOf(invoke, 'create_invoice')).toHaveLength(1));
    expect((callsOf(invoke, 'create_invoice')[0] as { data: { partener_id: number } }).data.partener_id).toBe(3);
  });

  it('an issue date is typed dd.mm.yyyy and is never saved empty', async () => {
    const { invoke } = await openEditor('/factura/noua', [serie(1, 'FCT', { implicita: true })]);
    await waitFor(() => expect(field('Număr').value).toBe('1'));
    await pickClient();
    fireEvent.change(lineField('Denumire linia 1'), { target: { value: 'Servicii' } });
    fireEvent.change(field('Data emitere'), { target: { value: '' } });
    fireEvent.submit(screen.getByRole('form', { name: 'Factura' }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'Completați câmpul „Data emitere”.');
    fireEvent.change(field('Data emitere'), { target: { value: '5.3.2026' } });
    fireEvent.submit(screen.getByRole('form', { name: 'Factura' }));
    await waitFor(() => expect(callsOf(invoke, 'create_invoice')).toHaveLength(1));
    expect((callsOf(invoke, 'create_invoice')[0] as { data: { data_emitere: string } }).data.data_emitere).toBe(
      '2026-03-05',
    );
  });

  it('asks before typed changes are left, by a link or by "Ieșire"; untouched, it leaves at once', async () => {
    await openEditor('/factura/noua', [serie(1, 'FCT', { implicita: true })]);
    const shell = installShellFacilities([false, true]);
    const asked = () =>
      shell.mock.calls
        .filter(([op]) => op === SHELL_OPS.ask)
        .map((call) => (call as unknown as [string, { message: string }])[1].message);
    const home = () => screen.getByRole('link', { name: 'Acasă' });

    fireEvent.input(field('Observații'), { target: { value: 'de păstrat' } });
    await act(async () => {
      fireEvent.click(home());
    });
    expect(asked()).toEqual([UNSAVED_QUESTION]);
    expect(screen.getByRole('heading', { name: 'Factura noua' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Ieșire' }));
    await waitFor(() => expect(screen.queryByRole('heading', { name: 'Factura noua' })).toBeNull());
    expect(asked()).toEqual([UNSAVED_QUESTION, UNSAVED_QUESTION]);
  });

  it('leaves an untouched form without asking', async () => {
    await openEditor('/factura/noua', [serie(1, 'FCT', { implicita: true })]);
    const shell = installShellFacilities();
    fireEvent.click(screen.getByRole('button', { name: 'Ieșire' }));
    await waitFor(() => expect(screen.queryByRole('heading', { name: 'Factura noua' })).toBeNull());
    expect(shell.mock.calls.filter(([op]) => op === SHELL_OPS.ask)).toEqual([]);
  });

  it('takes the first choice made in a list of a clean form, as the window reports it: "input", then "change"', async () => {
    await openEditor('/factura/noua', [serie(1, 'FCT', { implicita: true })]);
    const mode = field('Mod plată') as unknown as HTMLSelectElement;
    expect(screen.queryByText(/Firma nu are IBAN configurat/)).not.toBeNull();
    mode.value = 'numerar';
    fireEvent.input(mode);
    fireEvent.change(mode);
    expect(mode.value).toBe('numerar');
    expect(screen.queryByText(/Firma nu are IBAN configurat/)).toBeNull();
  });

  it("edits a VAT payer's invoice with its own company's VAT state while a non-payer is active", async () => {
    const { invoke } = installScreensCore({
      companies: [
        company({ id: 7, denumire: 'Alfa Construct SRL', cui: 'RO12345678', tip_tva: 'normal' }),
        company({ id: 9, denumire: 'Beta Trans SRL', cui: 'RO87654321', tip_tva: 'fara_tva' }),
      ],
      activeId: 9,
      answers: {
        list_serii_facturi: () => [serie(1, 'VECHE')],
        get_invoice: () => ({
          invoice: invoice({ id: 5, firma_id: 7, seria: 'VECHE', numar: 4 }),
          lines: [storedLine],
        }),
      },
    });
    await renderAt('/factura/5/editare');
    await waitFor(() => expect(field('Număr').value).toBe('4'));
    fireEvent.submit(screen.getByRole('form', { name: 'Factura' }));
    await waitFor(() => expect(callsOf(invoke, 'update_invoice')).toHaveLength(1));
    const { data } = callsOf(invoke, 'update_invoice')[0] as { data: { linii: { cota_tva: string }[] } };
    expect(data.linii.map((l) => l.cota_tva)).toEqual(['9']);
    expect(callsOf(invoke, 'list_serii_facturi')).toEqual([{ firmaId: 7 }]);
  });

  it('a new invoice begun for one company starts afresh, with a notice, when the header switches', async () => {
    const { invoke } = await openEditor('/factura/noua', [serie(2, 'FCT', { implicita: true })]);
    await waitFor(() => expect(field('Seria').value).toBe('2'));
    fireEvent.change(field('Observații'), { target: { value: 'Pentru Alfa' } });
    await act(async () => useAppStore.getState().setActiveCompany(company({ id: 9, denumire: 'Beta Trans SRL' })));
    expect((await screen.findByRole('status')).textContent).toContain('Firma activă s-a schimbat');
    expect(field('Observații').value).toBe('');
    expect(callsOf(invoke, 'create_invoice')).toEqual([]);
  });
});
