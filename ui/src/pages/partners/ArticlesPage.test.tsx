import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { SHELL_OPS } from '../../shell/facilities';
import { resetStore } from '../../test/fakeCore';
import { articol, callsOf, installScreensCore, installShellFacilities } from '../../test/fakeScreensCore';
import { company } from '../../test/fixtures';
import { renderAt } from '../../test/renderApp';
import { useAppStore } from '../../shell/store';

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const form = () => screen.getByTestId('article-form');
const errorBox = () => screen.queryByRole('alert');
const successBox = () => screen.queryByRole('status');
const table = () => screen.getByRole('table');
const bodyRows = () => within(table()).getAllByRole('row').slice(1);
const names = () => bodyRows().map((r) => within(r).getAllByRole('cell')[1]!.textContent);
const settle = () => act(async () => {});

beforeEach(() => {
  resetStore();
});

async function openArticles(initial: Parameters<typeof installScreensCore>[0] = {}) {
  const core = installScreensCore(initial);
  const shell = installShellFacilities();
  await renderAt('/articole');
  await screen.findByRole('heading', { name: 'Articole' });
  return { ...core, shell };
}

describe('saving', () => {
  it('creates an article from its name alone with the screen defaults', async () => {
    const { invoke } = await openArticles();
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă articol' }));
    expect(within(form()).getByText('Articol nou')).toBeTruthy();
    type('Denumire *', '   ');
    fireEvent.click(within(form()).getByRole('button', { name: 'Adaugă' }));
    expect(errorBox()?.textContent).toBe('Denumirea este obligatorie.');
    expect(callsOf(invoke, 'create_articol')).toEqual([]);

    type('Denumire *', '  Cablu');
    fireEvent.click(within(form()).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(successBox()?.textContent).toBe('Articol adăugat cu succes.'));
    expect(errorBox()).toBeNull();
    expect(callsOf(invoke, 'create_articol')).toEqual([
      { data: { firma_id: 7, denumire: '  Cablu', um: 'buc', cota_tva: 21, tip: 'produs' } },
    ]);
    expect(screen.queryByTestId('article-form')).toBeNull();
    await waitFor(() => expect(bodyRows()).toHaveLength(1));
  });

  it('an article form begun for one company closes with a notice when the header switches, and old messages go', async () => {
    const { invoke } = await openArticles();
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă articol' }));
    type('Denumire *', 'Cablu');
    fireEvent.click(within(form()).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(successBox()?.textContent).toBe('Articol adăugat cu succes.'));
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă articol' }));
    type('Denumire *', 'Pentru Alfa');
    await act(async () => useAppStore.getState().setActiveCompany(company({ id: 9, denumire: 'Beta Trans SRL' })));
    expect(screen.queryByTestId('article-form')).toBeNull();
    expect(successBox()?.textContent).toContain('Firma activă s-a schimbat');
    expect(callsOf(invoke, 'create_articol')).toHaveLength(1);
  });

  it('offers the reduced rate of 11% right after 21% and sends it as a number', async () => {
    const { invoke } = await openArticles();
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă articol' }));
    const rate = screen.getByLabelText('Cotă TVA') as HTMLSelectElement;
    expect(Array.from(rate.options).map((o) => o.textContent)).toEqual(['21%', '11%', '19%', '9%', '5%', '0%']);
    type('Denumire *', 'Carte');
    fireEvent.change(rate, { target: { value: '11' } });
    fireEvent.click(within(form()).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(callsOf(invoke, 'create_articol')).toHaveLength(1));
    expect(callsOf(invoke, 'create_articol')[0]!.data).toMatchObject({ cota_tva: 11 });
  });

  it.each([
    ['0', 0],
    ['-5', -5],
    ['12.5', 12.5],
    ['12,5', 12.5],
    ['1.250,50', 1250.5],
    ['1 250,50', 1250.5],
    ['2,675', 2.675],
  ])('a price typed as %s is sent as %s', async (text, pret) => {
    const { invoke } = await openArticles();
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă articol' }));
    type('Denumire *', 'A');
    type('Preț unitar', text);
    fireEvent.click(within(form()).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(callsOf(invoke, 'create_articol')).toHaveLength(1));
    expect(callsOf(invoke, 'create_articol')[0]!.data).toMatchObject({ pret });
  });

  it.each([
    ['12,5 lei', '„Preț unitar”: „12,5 lei” nu este un număr. Scrieți de exemplu 1.250,50.'],
    ['1.250', expect.stringContaining('se poate citi în două feluri')],
    ['1,23456', '„Preț unitar” acceptă cel mult 4 zecimale.'],
  ])('a price typed as %j is refused with its message and nothing is sent', async (text, message) => {
    const { invoke } = await openArticles();
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă articol' }));
    type('Denumire *', 'A');
    type('Preț unitar', text);
    fireEvent.click(within(form()).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(errorBox()?.textContent).toEqual(message));
    expect(callsOf(invoke, 'create_articol')).toEqual([]);
    expect(successBox()).toBeFalsy();
  });

  it('while editing, sends emptied code, price and description so the change is stored', async () => {
    const { invoke, state } = await openArticles({ articole: [articol({ id: 4, um: 'H87', cota_tva: 12.5 })] });
    const row = (await screen.findByText('Consultanță')).closest('tr') as HTMLElement;
    fireEvent.click(within(row).getByRole('button', { name: 'Editează' }));
    expect(within(form()).getByText('Editare articol')).toBeTruthy();
    // Values outside the choices stay as they are and go back unchanged.
    expect((screen.getByLabelText('Unitate de măsură') as HTMLSelectElement).value).toBe('H87');
    expect((screen.getByLabelText('Cotă TVA') as HTMLSelectElement).value).toBe('12.5');
    expect(field('Preț unitar').value).toBe('150,00');
    type('Cod', '');
    type('Preț unitar', '');
    type('Descriere', '');
    fireEvent.click(within(form()).getByRole('button', { name: 'Salvează' }));
    await waitFor(() => expect(successBox()?.textContent).toBe('Articol actualizat cu succes.'));
    expect(callsOf(invoke, 'update_articol')).toEqual([
      {
        id: 4,
        data: { denumire: 'Consultanță', cod: '', um: 'H87', pret: 0, cota_tva: 12.5, tip: 'serviciu', descriere: '' },
      },
    ]);
    expect(state.articole[0]).toMatchObject({ cod: '', pret: 0, descriere: '' });
    await waitFor(() => expect(within(bodyRows()[0]!).getAllByRole('cell')[0]!.textContent).toBe('-'));
  });

  it('leaves out fields that were empty when the edit began and stayed so', async () => {
    const { invoke } = await openArticles({ articole: [articol({ id: 4, cod: null, descriere: null })] });
    fireEvent.click(await screen.findByRole('button', { name: 'Editează' }));
    fireEvent.click(within(form()).getByRole('button', { name: 'Salvează' }));
    await waitFor(() => expect(callsOf(invoke, 'update_articol')).toHaveLength(1));
    expect(callsOf(invoke, 'update_articol')[0]!.data).toEqual({
      denumire: 'Consultanță',
      um: 'ore',
      pret: 150,
      cota_tva: 21,
      tip: 'serviciu',
    });
  });

  it('shows the refusal in Romanian, the core text after it, and keeps the form, e.g. for an article deleted meanwhile', async () => {
    const { state } = await openArticles({ articole: [articol({ id: 4 })] });
    fireEvent.click(await screen.findByRole('button', { name: 'Editează' }));
    state.articole = [];
    fireEvent.click(within(form()).getByRole('button', { name: 'Salvează' }));
    await waitFor(() =>
      expect(errorBox()?.textContent).toBe(
        'Înregistrarea nu a fost găsită; poate a fost ștearsă între timp. ' +
          '(detaliu tehnic: Database error: Query returned no rows)',
      ),
    );
    expect(field('Denumire *').value).toBe('Consultanță');
  });
});

describe('the list', () => {
  const articole = [
    articol({ id: 1, cod: 'art001', denumire: 'Cablu', tip: 'produs', pret: 12.5, cota_tva: 19 }),
    articol({ id: 2, cod: null, denumire: 'Cartuș', tip: 'produs', activ: false }),
    articol({ id: 3, cod: 'X1', denumire: 'Consultanță', tip: 'serviciu' }),
  ];

  it('shows the columns with prices in decimal commas and the badges', async () => {
    await openArticles({ articole });
    await waitFor(() => expect(bodyRows()).toHaveLength(3));
    expect(screen.getByText('Alfa Construct SRL — 3 articole')).toBeTruthy();
    expect(
      within(table())
        .getAllByRole('columnheader')
        .map((h) => h.textContent),
    ).toEqual(['Cod', 'Denumire', 'UM', 'Preț', 'Cotă TVA', 'Tip', 'Status', 'Acțiuni']);
    const cells = (i: number) =>
      within(bodyRows()[i]!)
        .getAllByRole('cell')
        .map((c) => c.textContent);
    expect(cells(0).slice(0, 7)).toEqual(['art001', 'Cablu', 'ore', '12,50', '19%', 'Produs', 'Activ']);
    expect(cells(1).slice(0, 7)).toEqual(['-', 'Cartuș', 'ore', '150,00', '21%', 'Produs', 'Inactiv']);
    expect(cells(2)[5]).toBe('Serviciu');
    expect(cells(1)[7]).toContain('Activează');
    expect(cells(0)[7]).toContain('Dezactivează');
  });

  it.each([
    ['ART', 'toate', 'toate', { search: 'ART' }, ['Cablu', 'Cartuș']],
    ['', 'serviciu', 'toate', { search: '', tip: 'serviciu' }, ['Consultanță']],
    ['', 'toate', 'inactiv', { search: '', status: 'inactiv' }, ['Cartuș']],
    ['', 'produs', 'activ', { search: '', tip: 'produs', status: 'activ' }, ['Cablu']],
    ['x1', 'toate', 'toate', { search: 'x1' }, ['Consultanță']],
  ])(
    'search %j, type %s, status %s asks the core for %j and shows %j',
    async (search, tip, status, query, expected) => {
      const { invoke } = await openArticles({ articole });
      await waitFor(() => expect(bodyRows()).toHaveLength(3));
      fireEvent.change(screen.getByPlaceholderText('Caută după denumire sau cod...'), { target: { value: search } });
      fireEvent.change(screen.getByRole('combobox', { name: 'Tip' }), { target: { value: tip } });
      fireEvent.change(screen.getByRole('combobox', { name: 'Status' }), { target: { value: status } });
      await waitFor(() => expect(names()).toEqual(expected));
      expect(callsOf(invoke, 'list_articole').at(-1)).toEqual({
        firmaId: 7,
        query: { ...query, offset: 0, limit: 100 },
      });
      expect(screen.getByText(`Alfa Construct SRL — ${expected.length} din 3 articole`)).toBeTruthy();
    },
  );

  it('says when the filters leave nothing, and when there is nothing at all', async () => {
    await openArticles({ articole: [articol({ id: 1 })] });
    await waitFor(() => expect(bodyRows()).toHaveLength(1));
    expect(screen.getByText('Alfa Construct SRL — 1 articol')).toBeTruthy();
    fireEvent.change(screen.getByRole('combobox', { name: 'Status' }), { target: { value: 'inactiv' } });
    await waitFor(() => expect(bodyRows()[0]!.textContent).toBe('Niciun articol găsit pentru filtrele selectate.'));
    const row = bodyRows()[0]!;
    expect(within(row).getByRole('cell').getAttribute('colspan')).toBe('8');
  });

  it('hides the VAT field and column from a company outside VAT, and still saves 21', async () => {
    const { invoke } = await openArticles({
      companies: [company({ id: 7, denumire: 'Mic SRL', tip_tva: 'fara_tva' })],
    });
    expect(await screen.findByText('Nu există articole. Adaugă primul articol.')).toBeTruthy();
    expect(within(bodyRows()[0]!).getByRole('cell').getAttribute('colspan')).toBe('7');
    expect(within(table()).queryByText('Cotă TVA')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă articol' }));
    expect(screen.queryByLabelText('Cotă TVA')).toBeNull();
    type('Denumire *', 'Serviciu');
    fireEvent.click(within(form()).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(callsOf(invoke, 'create_articol')).toHaveLength(1));
    expect(callsOf(invoke, 'create_articol')[0]!.data).toMatchObject({ cota_tva: 21 });
  });

  it('switches an article off and on with a message each time', async () => {
    const { invoke } = await openArticles({ articole: [articol({ id: 5 })] });
    fireEvent.click(await screen.findByRole('button', { name: 'Dezactivează' }));
    await waitFor(() => expect(successBox()?.textContent).toBe('Articol dezactivat.'));
    fireEvent.click(await screen.findByRole('button', { name: 'Activează' }));
    await waitFor(() => expect(successBox()?.textContent).toBe('Articol activat.'));
    expect(callsOf(invoke, 'update_articol')).toEqual([
      { id: 5, data: { activ: false } },
      { id: 5, data: { activ: true } },
    ]);
  });

  it('"+ Adaugă articol" opens and closes a new form, and switches an edit to a blank one', async () => {
    await openArticles({ articole });
    const add = screen.getByRole('button', { name: '+ Adaugă articol' });
    fireEvent.click(add);
    expect(screen.getByTestId('article-form')).toBeTruthy();
    fireEvent.click(add);
    expect(screen.queryByTestId('article-form')).toBeNull();
    const row = (await screen.findByText('Cablu')).closest('tr') as HTMLElement;
    fireEvent.click(within(row).getByRole('button', { name: 'Editează' }));
    expect(field('Denumire *').value).toBe('Cablu');
    fireEvent.click(add);
    expect(within(form()).getByText('Articol nou')).toBeTruthy();
    expect(field('Denumire *').value).toBe('');
    expect((screen.getByLabelText('Cotă TVA') as HTMLSelectElement).value).toBe('21');
    expect((screen.getByLabelText('Produs') as HTMLInputElement).checked).toBe(true);
  });

  it('deletes after the question, silently', async () => {
    const { invoke, shell } = await openArticles({ articole });
    const row = (await screen.findByText('Cartuș')).closest('tr') as HTMLElement;
    shell.mockImplementationOnce(async () => false);
    fireEvent.click(within(row).getByRole('button', { name: 'Șterge' }));
    await settle();
    expect(shell).toHaveBeenCalledWith(SHELL_OPS.ask, {
      message: 'Ești sigur că vrei să ștergi acest articol?',
      title: 'Confirmare ștergere',
      kind: 'warning',
    });
    expect(callsOf(invoke, 'delete_articol')).toEqual([]);
    fireEvent.click(within(row).getByRole('button', { name: 'Șterge' }));
    await waitFor(() => expect(screen.queryByText('Cartuș')).toBeNull());
    expect(callsOf(invoke, 'delete_articol')).toEqual([{ id: 2 }]);
    expect(successBox()).toBeNull();
  });

  it('without an active company asks for one and reads nothing', async () => {
    const { invoke } = installScreensCore({ activeId: null });
    await renderAt('/articole');
    expect(await screen.findByText('Selectează o firmă din meniul de sus pentru a gestiona articolele.')).toBeTruthy();
    expect(callsOf(invoke, 'list_articole')).toEqual([]);
  });
});
