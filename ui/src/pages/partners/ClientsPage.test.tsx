import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { SHELL_OPS } from '../../shell/facilities';
import { resetStore } from '../../test/fakeCore';
import { callsOf, installScreensCore, installShellFacilities, lookupAnswer, partner } from '../../test/fakeScreensCore';
import { renderAt } from '../../test/renderApp';
import { isValidCui } from './cuiCheck';

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const form = () => screen.getByTestId('partner-form');
const lookupButton = () => within(form()).getByRole('button', { name: 'ANAF' }) as HTMLButtonElement;
const errorBox = () => screen.queryByRole('alert');
const successBox = () => screen.queryByRole('status');
const bodyRows = () => within(screen.getByRole('table')).getAllByRole('row').slice(1);
const settle = () => act(async () => {});

beforeEach(() => {
  resetStore();
});

async function openClients(initial: Parameters<typeof installScreensCore>[0] = {}) {
  const core = installScreensCore(initial);
  const shell = installShellFacilities();
  await renderAt('/clienti');
  await screen.findByRole('heading', { name: 'Clienți' });
  return { ...core, shell };
}

describe('tax-id check', () => {
  it.each([
    ['RO19', true],
    ['19', true],
    ['ro 19', true],
    ['RO 18547290', true],
    ['60', true],
    ['12345678', false],
    ['1', false],
    ['12345678901', false],
    ['00000000019', false],
    ['', false],
  ])('%j passes: %s', (typed, passes) => {
    expect(isValidCui(typed)).toBe(passes);
  });

  it('gates the lookup button as the text changes', async () => {
    await openClients();
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă client' }));
    expect(lookupButton().disabled).toBe(true);
    expect(lookupButton().title).toBe('Preia date de la ANAF');
    for (const [text, enabled] of [
      ['ro 19', true],
      ['12345678', false],
      ['RO19', true],
      ['1', false],
    ] as const) {
      type('CUI', text);
      expect(lookupButton().disabled).toBe(!enabled);
    }
  });
});

describe('lookup', () => {
  it('sends the text as typed and fills the form from the answer, keeping the e-mail', async () => {
    const { invoke, state } = await openClients();
    state.answers.lookup_cui = () => lookupAnswer({ cui: '19', platitor_tva: false });
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă client' }));
    type('Email', 'a@b.ro');
    type('Țara', 'Moldova');
    type('CUI', 'RO 19');
    fireEvent.click(lookupButton());
    await waitFor(() => expect(successBox()?.textContent).toBe('Neplătitor TVA'));
    expect(callsOf(invoke, 'lookup_cui')).toEqual([{ cui: 'RO 19' }]);
    expect(field('CUI').value).toBe('19');
    expect(field('Denumire *').value).toBe('ALFA SOFTWARE SRL');
    expect(field('Adresa').value).toBe('Str. Memorandumului, Nr. 28');
    expect(field('Țara').value).toBe('Romania');
    expect(field('Cod țară').value).toBe('RO');
    expect(field('Email').value).toBe('a@b.ro');
    expect(field('Plătitor TVA').checked).toBe(false);
  });

  it('shows a failure unchanged, and only it: the earlier success goes', async () => {
    const { state } = await openClients();
    state.answers.lookup_cui = () => lookupAnswer();
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă client' }));
    type('CUI', '19');
    fireEvent.click(lookupButton());
    await waitFor(() => expect(successBox()?.textContent).toBe('Plătitor TVA - activ'));
    delete state.answers.lookup_cui;
    state.failing.lookup_cui = 'CUI negasit in baza de date ANAF';
    fireEvent.click(lookupButton());
    await waitFor(() => expect(errorBox()?.textContent).toBe('CUI negasit in baza de date ANAF'));
    expect(successBox()).toBeNull();
  });
});

describe('saving', () => {
  it('refuses a blank name, then creates with the typed name and the non-empty fields only', async () => {
    const { invoke } = await openClients();
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă client' }));
    expect(within(form()).getByText('Client nou')).toBeTruthy();
    type('Denumire *', '   ');
    fireEvent.click(within(form()).getByRole('button', { name: 'Adaugă' }));
    expect(errorBox()?.textContent).toBe('Denumirea este obligatorie.');
    expect(callsOf(invoke, 'create_partner')).toEqual([]);

    type('Denumire *', ' SC Abc SRL ');
    type('Țara', '');
    type('Cod țară', '');
    fireEvent.click(within(form()).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(successBox()?.textContent).toBe('Client adăugat cu succes.'));
    expect(errorBox()).toBeNull();
    expect(callsOf(invoke, 'create_partner')).toEqual([
      { data: { firma_id: 7, denumire: ' SC Abc SRL ', platitor_tva: true } },
    ]);
    expect(screen.queryByTestId('partner-form')).toBeNull();
    await waitFor(() => expect(bodyRows()).toHaveLength(1));
  });

  it('while editing, sends an emptied field as "" so the change is stored, and leaves untouched empty ones out', async () => {
    const { invoke, state } = await openClients({ partners: [partner({ id: 3, judet: null })] });
    const row = (await screen.findByText('Client SRL')).closest('tr') as HTMLElement;
    expect(within(row).getByText('0722000000')).toBeTruthy();
    fireEvent.click(within(row).getByRole('button', { name: 'Editare' }));
    expect(within(form()).getByText('Editare client')).toBeTruthy();
    expect(field('Județ').value).toBe('');
    type('Telefon', '');
    type('Email', '');
    fireEvent.click(within(form()).getByRole('button', { name: 'Salvează' }));
    await waitFor(() => expect(successBox()?.textContent).toBe('Client actualizat cu succes.'));
    expect(callsOf(invoke, 'update_partner')).toEqual([
      {
        id: 3,
        data: {
          denumire: 'Client SRL',
          cui: 'RO19',
          cod_tara: 'RO',
          adresa: 'Str. Lungă 1',
          localitate: 'Cluj-Napoca',
          tara: 'Romania',
          cod_inregistrare: 'J12/1/2020',
          email: '',
          telefon: '',
          platitor_tva: true,
        },
      },
    ]);
    expect(state.partners[0]!.telefon).toBe('');
    // The refetched row shows the cleared phone as missing.
    await waitFor(() => expect(within(bodyRows()[0]!).queryByText('0722000000')).toBeNull());
    expect(within(bodyRows()[0]!).getAllByRole('cell')[5]!.textContent).toBe('-');
  });

  it('keeps the form open with its values when the save is refused', async () => {
    const { state } = await openClients();
    state.failing.create_partner = 'Database error: FOREIGN KEY constraint failed';
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă client' }));
    type('Denumire *', 'X SRL');
    fireEvent.click(within(form()).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() =>
      expect(errorBox()?.textContent).toBe(
        'Operația nu a fost făcută: înregistrarea este legată de altele (documente, clienți, serii sau cote TVA). ' +
          '(detaliu tehnic: Database error: FOREIGN KEY constraint failed)',
      ),
    );
    expect(field('Denumire *').value).toBe('X SRL');
  });
});

describe('the list', () => {
  const partners = [
    partner({ id: 1, denumire: 'SC Abc SRL', cui: 'RO123', platitor_tva: true }),
    partner({ id: 2, denumire: 'Zeta', cui: null, localitate: null, judet: null, telefon: null, platitor_tva: false }),
    partner({ id: 3, denumire: 'Client 123', cui: 'RO99' }),
    partner({ id: 4, denumire: 'Altă firmă', firma_id: 9 }),
  ];

  it('shows the columns, dashes for missing values and the VAT badges', async () => {
    await openClients({ partners });
    await waitFor(() => expect(bodyRows()).toHaveLength(3));
    expect(screen.getByText('Alfa Construct SRL — 3 clienți')).toBeTruthy();
    const headers = within(screen.getByRole('table')).getAllByRole('columnheader');
    expect(headers.map((h) => h.textContent)).toEqual([
      'Denumire',
      'CUI',
      'TVA',
      'Localitate',
      'Judet',
      'Telefon',
      'Acțiuni',
    ]);
    const zeta = within(bodyRows()[1]!)
      .getAllByRole('cell')
      .map((c) => c.textContent);
    expect(zeta.slice(0, 6)).toEqual(['Zeta', '-', 'Nu', '-', '-', '-']);
    expect(within(bodyRows()[0]!).getAllByRole('cell')[2]!.textContent).toBe('Da');
  });

  const shownNames = () => bodyRows().map((r) => within(r).getAllByRole('cell')[0]!.textContent);

  it.each([
    ['ab', ['SC Abc SRL']],
    ['123', ['SC Abc SRL', 'Client 123']],
    ['zeta', ['Zeta']],
  ])('searching %j asks the core, shows what it found and counts it among all', async (search, names) => {
    const { invoke } = await openClients({ partners });
    await waitFor(() => expect(bodyRows()).toHaveLength(3));
    fireEvent.change(screen.getByPlaceholderText('Caută după denumire sau CUI...'), { target: { value: search } });
    await waitFor(() => expect(shownNames()).toEqual(names));
    expect(callsOf(invoke, 'list_partners').at(-1)).toEqual({ firmaId: 7, query: { search, offset: 0, limit: 100 } });
    expect(screen.getByText(`Alfa Construct SRL — ${names.length} din 3 clienți`)).toBeTruthy();
  });

  it('says when nothing matches, and when there is nothing at all', async () => {
    await openClients({ partners });
    await waitFor(() => expect(bodyRows()).toHaveLength(3));
    fireEvent.change(screen.getByPlaceholderText('Caută după denumire sau CUI...'), { target: { value: 'qq' } });
    expect(await screen.findByText('Niciun client găsit pentru căutarea curentă.')).toBeTruthy();
    expect(screen.getByText('Alfa Construct SRL — 0 din 3 clienți')).toBeTruthy();
  });

  it('of 2.500 clients draws those of its box, asks for their page only and counts all with a thousands point', async () => {
    const many = Array.from({ length: 2500 }, (_, i) =>
      partner({ id: i + 1, denumire: `Client ${String(i + 1).padStart(4, '0')}` }),
    );
    const { invoke } = await openClients({ partners: many });
    await waitFor(() => expect(shownNames()[0]).toBe('Client 0001'));
    expect(screen.getByText('Alfa Construct SRL — 2.500 de clienți')).toBeTruthy();
    expect(bodyRows().length).toBeLessThan(100);
    expect(callsOf(invoke, 'list_partners')).toEqual([{ firmaId: 7, query: { search: '', offset: 0, limit: 100 } }]);
  });

  it('an empty company reads as such', async () => {
    await openClients();
    expect(await screen.findByText('Nu există clienți. Adaugă primul client.')).toBeTruthy();
    expect(screen.getByText('Alfa Construct SRL — 0 clienți')).toBeTruthy();
  });

  it('"+ Adaugă client" opens and closes a new form, and switches an edit to a new one', async () => {
    await openClients({ partners });
    const add = screen.getByRole('button', { name: '+ Adaugă client' });
    fireEvent.click(add);
    expect(screen.getByTestId('partner-form')).toBeTruthy();
    fireEvent.click(add);
    expect(screen.queryByTestId('partner-form')).toBeNull();
    fireEvent.click(within(await screen.findByText('Zeta').then((c) => c.closest('tr')!)).getByText('Editare'));
    expect(field('Denumire *').value).toBe('Zeta');
    fireEvent.click(add);
    expect(within(form()).getByText('Client nou')).toBeTruthy();
    expect(field('Denumire *').value).toBe('');
    expect(field('Țara').value).toBe('Romania');
    fireEvent.click(within(form()).getByRole('button', { name: 'Ieșire' }));
    expect(screen.queryByTestId('partner-form')).toBeNull();
  });

  it('deletes after the question; a refused delete says why the client stays', async () => {
    const { invoke, shell, state } = await openClients({ partners });
    const row = (await screen.findByText('Zeta')).closest('tr') as HTMLElement;
    shell.mockImplementationOnce(async () => false);
    fireEvent.click(within(row).getByRole('button', { name: 'Șterge' }));
    await settle();
    expect(shell).toHaveBeenCalledWith(SHELL_OPS.ask, {
      message: 'Ești sigur că vrei să ștergi acest client?',
      title: 'Confirmare ștergere',
      kind: 'warning',
    });
    expect(callsOf(invoke, 'delete_partner')).toEqual([]);

    state.failing.delete_partner = 'Database error: FOREIGN KEY constraint failed';
    fireEvent.click(within(row).getByRole('button', { name: 'Șterge' }));
    await waitFor(() =>
      expect(errorBox()?.textContent).toBe(
        'Clientul nu a putut fi șters: clientul are facturi sau proforme care îl folosesc.',
      ),
    );
    expect(callsOf(invoke, 'delete_partner')).toEqual([{ id: 2 }]);
    expect(screen.getByText('Zeta')).toBeTruthy();

    // The core's own sentence, with the count, stands alone.
    state.failing.delete_partner = 'Clientul nu poate fi șters: are 3 facturi emise.';
    fireEvent.click(within(row).getByRole('button', { name: 'Șterge' }));
    await waitFor(() => expect(errorBox()?.textContent).toBe('Clientul nu poate fi șters: are 3 facturi emise.'));

    delete state.failing.delete_partner;
    fireEvent.click(within(row).getByRole('button', { name: 'Șterge' }));
    await waitFor(() => expect(screen.queryByText('Zeta')).toBeNull());
    expect(errorBox()).toBeNull();
  });

  it('without any company leads to the form that creates the first one', async () => {
    const { invoke } = installScreensCore({ companies: [], activeId: null });
    installShellFacilities();
    await renderAt('/clienti');
    fireEvent.click(await screen.findByRole('link', { name: 'Adaugă firma' }));
    expect(await screen.findByTestId('company-form')).toBeTruthy();
    expect(callsOf(invoke, 'list_partners')).toEqual([]);
  });

  it('without an active company asks for one and reads nothing', async () => {
    const { invoke } = installScreensCore({ activeId: null });
    await renderAt('/clienti');
    expect(await screen.findByText('Selectează o firmă din meniul de sus pentru a gestiona clienții.')).toBeTruthy();
    expect(callsOf(invoke, 'list_partners')).toEqual([]);
  });
});
