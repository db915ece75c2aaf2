import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { SHELL_OPS } from '../../shell/facilities';
import { FONT_SIZE_KEY } from '../../shell/fontSize';
import { useAppStore } from '../../shell/store';
import { resetStore } from '../../test/fakeCore';
import { company } from '../../test/fixtures';
import {
  callsOf,
  cota,
  installScreensCore,
  installShellFacilities,
  lookupAnswer,
  unit,
} from '../../test/fakeScreensCore';
import { renderAt } from '../../test/renderApp';
import { pinProblem } from './PinSection';
import { fontSizeLabel } from './FontSizeSection';

const region = (name: string | RegExp) => screen.getByRole('region', { name });
// The one message on screen, a success (status) or an error (alert).
const message = () => screen.queryByRole('status') ?? screen.queryByRole('alert');
const settle = () => act(async () => {});
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const typeIn = (section: HTMLElement, label: string, value: string) =>
  fireEvent.change(within(section).getByLabelText(label), { target: { value } });

beforeEach(() => {
  resetStore();
  useAppStore.setState({ fontSize: 16 });
  document.documentElement.style.fontSize = '';
});

async function openSettings(initial: Parameters<typeof installScreensCore>[0] = {}) {
  const core = installScreensCore(initial);
  const shell = installShellFacilities();
  await renderAt('/setari');
  await screen.findByRole('heading', { name: 'Firme' });
  return { ...core, shell };
}

describe('companies', () => {
  it('lists the companies with their authorization and the active mark', async () => {
    const { invoke } = await openSettings({
      tokens: { 7: { authenticated: true, expires_at: '2030-01-01T00:00:00Z', has_refresh_token: false } },
    });
    const table = within(region('Firme')).getByRole('table');
    await within(table).findByText('ANAF');
    const rows = within(table).getAllByRole('row');
    expect(
      within(rows[0]!)
        .getAllByRole('columnheader')
        .map((h) => h.textContent),
    ).toEqual(['Denumire', 'CUI', 'Localitate', 'Activă', 'Acțiuni']);
    expect(within(rows[1]!).getByText('ANAF').title).toBe('Autorizat ANAF - token valid');
    expect(within(rows[1]!).getByText('Activă')).toBeTruthy();
    expect(within(rows[1]!).getByText('-')).toBeTruthy();
    const badge = within(rows[2]!).getByRole('button', { name: 'Autorizare' });
    expect(badge.title).toBe('Neautorizat SPV - click pentru autorizare');
    // Both statuses asked, each once for the list as loaded.
    expect(callsOf(invoke, 'get_token_status').filter((a) => a.firmaId === 9)).toEqual([{ firmaId: 9 }]);

    fireEvent.click(within(rows[2]!).getByRole('button', { name: 'Selectează' }));
    await waitFor(() => expect(useAppStore.getState().activeCompany?.id).toBe(9));
    expect(callsOf(invoke, 'select_company')).toEqual([{ id: 9 }]);

    fireEvent.click(within(rows[2]!).getByRole('button', { name: 'Autorizare' }));
    expect(await screen.findByText('Autorizare ANAF')).toBeTruthy();
  });

  it('a failed status counts as not authorized', async () => {
    const { state } = await openSettings();
    state.failing.get_token_status = 'boom';
    // The first list was answered before the failure was set; a changed list asks again.
    state.companies = [...state.companies, company({ id: 11, denumire: 'Gama SRL', cui: 'RO3', selectata: false })];
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă firmă' }));
    type('Denumire *', 'Delta SRL');
    fireEvent.click(within(screen.getByTestId('company-form')).getByRole('button', { name: 'Adaugă' }));
    const row = (await screen.findByText('Gama SRL')).closest('tr') as HTMLElement;
    await waitFor(() => expect(within(row).getByRole('button', { name: 'Autorizare' })).toBeTruthy());
  });

  it('without companies shows the empty row and neither the PIN nor the VAT section', async () => {
    await openSettings({ companies: [], activeId: null });
    expect(screen.getByText('Nu există firme. Adaugă una nouă.')).toBeTruthy();
    expect(screen.queryByRole('region', { name: /Protecție PIN/ })).toBeNull();
    expect(screen.queryByRole('region', { name: /Cote TVA/ })).toBeNull();
    expect(region('Dimensiune text')).toBeTruthy();
    expect(region('Unități de măsură')).toBeTruthy();
  });

  it('fills the form from the registry and creates the company with what the lookup gave', async () => {
    const { invoke, state } = await openSettings();
    state.answers.lookup_cui = () => lookupAnswer();
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă firmă' }));
    const form = screen.getByTestId('company-form');
    const lookup = within(form).getByRole('button', { name: 'ANAF' }) as HTMLButtonElement;
    expect(lookup.title).toBe('Preia date de la ANAF');
    type('CUI *', '   ');
    expect(lookup.disabled).toBe(true);
    type('CUI *', ' RO 1854 7290 ');
    expect(lookup.disabled).toBe(false);
    type('Email', 'office@alfa.ro');
    fireEvent.click(lookup);
    await waitFor(() => expect(message()?.textContent).toContain('ALFA SOFTWARE SRL — Plătitor TVA'));
    expect(callsOf(invoke, 'lookup_cui')).toEqual([{ cui: 'RO18547290' }]);
    expect(field('CUI *').value).toBe('18547290');
    expect(field('Localitate').value).toBe('Cluj-Napoca');
    expect((screen.getByLabelText('Tip TVA') as HTMLSelectElement).value).toBe('normal');

    fireEvent.click(within(form).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(message()?.textContent).toContain('Firmă salvată cu succes.'));
    expect(callsOf(invoke, 'create_company')).toEqual([
      {
        data: {
          denumire: 'ALFA SOFTWARE SRL',
          cui: '18547290',
          email: 'office@alfa.ro',
          cod_inregistrare: 'J12/345/2006',
          adresa: 'Str. Memorandumului, Nr. 28',
          localitate: 'Cluj-Napoca',
          judet: 'Cluj',
          telefon: '0264123456',
          tara: 'Romania',
          tip_tva: 'normal',
        },
      },
    ]);
    expect(screen.queryByTestId('company-form')).toBeNull();
    expect(await screen.findByText('ALFA SOFTWARE SRL')).toBeTruthy();
  });

  it('a non-payer sets "fara_tva"; a failed lookup shows its prefix', async () => {
    const { state } = await openSettings();
    state.answers.lookup_cui = () => lookupAnswer({ denumire: 'MIC SRL', platitor_tva: false });
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă firmă' }));
    type('CUI *', '19');
    fireEvent.click(screen.getByRole('button', { name: 'ANAF' }));
    await waitFor(() => expect(message()?.textContent).toContain('MIC SRL — Neplătitor TVA'));
    expect((screen.getByLabelText('Tip TVA') as HTMLSelectElement).value).toBe('fara_tva');

    delete state.answers.lookup_cui;
    state.failing.lookup_cui = 'CUI negasit in baza de date ANAF';
    fireEvent.click(screen.getByRole('button', { name: 'ANAF' }));
    await waitFor(() =>
      expect(message()?.textContent).toContain('Eroare preluare ANAF: CUI negasit in baza de date ANAF'),
    );
  });

  it('a failed lookup takes out what the previous one filled in and shows only its own error', async () => {
    const { state } = await openSettings();
    state.answers.lookup_cui = () => lookupAnswer();
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă firmă' }));
    type('Email', 'office@nou.ro');
    type('CUI *', 'RO18547290');
    fireEvent.click(screen.getByRole('button', { name: 'ANAF' }));
    await waitFor(() => expect(field('Denumire *').value).toBe('ALFA SOFTWARE SRL'));
    // The user corrects the locality by hand: that value is theirs, not the registry's.
    type('Localitate', 'Florești');

    delete state.answers.lookup_cui;
    state.failing.lookup_cui = 'CUI negasit in baza de date ANAF';
    type('CUI *', '99');
    fireEvent.click(screen.getByRole('button', { name: 'ANAF' }));
    const form = region('Firme');
    await waitFor(() =>
      expect(within(form).getByRole('alert').textContent).toContain('Eroare preluare ANAF: CUI negasit'),
    );
    expect(within(form).queryByRole('status')).toBeNull();
    expect([field('Denumire *').value, field('CUI *').value, field('Adresă').value, field('Județ').value]).toEqual([
      '',
      '99',
      '',
      '',
    ]);
    expect([field('Localitate').value, field('Email').value]).toEqual(['Florești', 'office@nou.ro']);
  });

  it('the first company created becomes the active one', async () => {
    const { invoke } = await openSettings({ companies: [], activeId: null });
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă firmă' }));
    type('Denumire *', 'Prima SRL');
    type('CUI *', 'RO123');
    fireEvent.click(within(screen.getByTestId('company-form')).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(useAppStore.getState().activeCompany?.denumire).toBe('Prima SRL'));
    const created = callsOf(invoke, 'select_company');
    expect(created).toHaveLength(1);
    // With a company already active, another new one leaves the choice as it was.
    fireEvent.click(screen.getByRole('button', { name: '+ Adaugă firmă' }));
    type('Denumire *', 'A doua SRL');
    type('CUI *', 'RO456');
    fireEvent.click(within(screen.getByTestId('company-form')).getByRole('button', { name: 'Adaugă' }));
    await screen.findByText('A doua SRL');
    expect(callsOf(invoke, 'select_company')).toEqual(created);
    expect(useAppStore.getState().activeCompany?.denumire).toBe('Prima SRL');
  });

  it.each([
    ['a new company without a name', null, ''],
    ['a new company named only by blanks', null, '   '],
    ['a company whose name is emptied', 'Editare', ''],
  ])('refuses %s and sends nothing; the form keeps what was typed', async (_case, open, name) => {
    const { invoke } = await openSettings({ companies: [company({ id: 7, denumire: 'Alfa', cui: 'RO1' })] });
    if (open === null) {
      fireEvent.click(screen.getByRole('button', { name: '+ Adaugă firmă' }));
      type('CUI *', 'RO999');
    } else {
      fireEvent.click(
        within(screen.getByText('Alfa').closest('tr') as HTMLElement).getByRole('button', { name: open }),
      );
    }
    type('Denumire *', name);
    const form = screen.getByTestId('company-form');
    fireEvent.click(within(form).getByRole('button', { name: open === null ? 'Adaugă' : 'Salvează' }));
    await waitFor(() => expect(message()?.textContent).toContain('Denumirea firmei este obligatorie.'));
    expect(message()?.textContent).not.toContain('Firmă salvată');
    expect([...callsOf(invoke, 'create_company'), ...callsOf(invoke, 'update_company')]).toEqual([]);
    expect(field('Denumire *').value).toBe(name);
  });

  it('edits only what the company holds: null fields stay absent, an emptied one is sent as ""', async () => {
    const { invoke } = await openSettings({
      companies: [company({ id: 7, denumire: 'Alfa', cui: 'RO1', telefon: '0722', localitate: 'Iasi' })],
    });
    const row = screen.getByText('Alfa').closest('tr') as HTMLElement;
    fireEvent.click(within(row).getByRole('button', { name: 'Editare' }));
    type('Telefon', '');
    fireEvent.click(within(screen.getByTestId('company-form')).getByRole('button', { name: 'Salvează' }));
    await waitFor(() => expect(message()?.textContent).toContain('Firmă salvată cu succes.'));
    expect(callsOf(invoke, 'update_company')).toEqual([
      { id: 7, data: { denumire: 'Alfa', cui: 'RO1', localitate: 'Iasi', tara: 'RO', telefon: '', tip_tva: 'normal' } },
    ]);
  });

  it('asks before deleting and shows the refusal of a company still in use', async () => {
    const { invoke, shell, state } = await openSettings();
    state.failing.delete_company = 'Database error: FOREIGN KEY constraint failed';
    const row = screen.getByText('Beta Trans SRL').closest('tr') as HTMLElement;
    shell.mockImplementationOnce(async () => false);
    fireEvent.click(within(row).getByRole('button', { name: 'Șterge' }));
    await settle();
    expect(shell).toHaveBeenCalledWith(SHELL_OPS.ask, {
      message: 'Ești sigur că vrei să ștergi această firmă?',
      title: 'Confirmare ștergere',
      kind: 'warning',
    });
    expect(callsOf(invoke, 'delete_company')).toEqual([]);

    fireEvent.click(within(row).getByRole('button', { name: 'Șterge' }));
    await waitFor(() =>
      expect(message()?.textContent).toContain(
        'Eroare: Firma nu poate fi ștearsă cât timp are clienți, articole, documente, serii, cote TVA sau mesaje ANAF.',
      ),
    );
    // The core names what keeps the company: its sentence is shown as it is, never the engine's English.
    state.failing.delete_company = 'Firma nu poate fi ștearsă: are documente emise: 1.500 de facturi și 1 chitanță.';
    fireEvent.click(within(row).getByRole('button', { name: 'Șterge' }));
    await waitFor(() =>
      expect(message()?.textContent).toContain(
        'Eroare: Firma nu poate fi ștearsă: are documente emise: 1.500 de facturi și 1 chitanță.',
      ),
    );
    delete state.failing.delete_company;
    fireEvent.click(within(row).getByRole('button', { name: 'Șterge' }));
    await waitFor(() => expect(message()?.textContent).toContain('Firmă ștearsă.'));
    await waitFor(() => expect(screen.queryByText('Beta Trans SRL', { selector: 'td span' })).toBeNull());
    fireEvent.click(within(message()!).getByRole('button', { name: 'Închide mesajul' }));
    expect(message()).toBeNull();
  });
});

describe('PIN', () => {
  it.each([
    ['123', '123', 'PIN-ul trebuie să aibă 4-6 cifre.'],
    ['1234567', '1234567', 'PIN-ul trebuie să aibă 4-6 cifre.'],
    ['12a4', '12a4', 'PIN-ul trebuie să conțină doar cifre.'],
    ['1234', '1235', 'PIN-urile nu coincid.'],
    ['123456', '123456', null],
  ])('%s / %s: %s', (pin, confirm, problem) => {
    expect(pinProblem(pin, confirm)).toBe(problem);
  });

  it('keeps only digits, refuses a mismatch, then sets the PIN and the gate covers the company', async () => {
    const { invoke } = await openSettings();
    const section = region('Protecție PIN (Alfa Construct SRL)');
    const set = within(section).getByRole('button', { name: 'Setează PIN' }) as HTMLButtonElement;
    expect(set.disabled).toBe(true);
    type('PIN nou', '12ab3');
    expect(field('PIN nou').value).toBe('123');
    type('Confirmă PIN', '123');
    fireEvent.click(set);
    expect(within(section).getByText('PIN-ul trebuie să aibă 4-6 cifre.')).toBeTruthy();
    type('PIN nou', '1234');
    type('Confirmă PIN', '4321');
    fireEvent.click(set);
    expect(within(section).getByText('PIN-urile nu coincid.')).toBeTruthy();
    expect(callsOf(invoke, 'set_pin')).toEqual([]);

    type('Confirmă PIN', '1234');
    fireEvent.click(set);
    await waitFor(() => expect(message()?.textContent).toContain('PIN setat cu succes.'));
    expect(callsOf(invoke, 'set_pin')).toEqual([{ firmaId: 7, pin: '1234' }]);
    expect(await within(section).findByText('PIN activat pentru această firmă')).toBeTruthy();
    expect(await screen.findByTestId('pin-gate')).toBeTruthy();
  });

  it('removes the PIN after a question; a refused call shows the error without a prefix', async () => {
    const { invoke, shell, state } = await openSettings({ pins: { 7: '1234' } });
    const section = region('Protecție PIN (Alfa Construct SRL)');
    state.failing.set_pin = 'Database error: database is locked';
    fireEvent.click(within(section).getByRole('button', { name: 'Șterge PIN' }));
    await waitFor(() =>
      expect(
        within(section).getByText(
          'Baza de date este folosită de o altă operație; încercați din nou peste câteva clipe. ' +
            '(detaliu tehnic: Database error: database is locked)',
        ),
      ).toBeTruthy(),
    );
    expect(shell).toHaveBeenCalledWith(SHELL_OPS.ask, {
      message: 'Ești sigur că vrei să ștergi PIN-ul?',
      title: 'Confirmare ștergere PIN',
      kind: 'warning',
    });
    delete state.failing.set_pin;
    fireEvent.click(within(section).getByRole('button', { name: 'Șterge PIN' }));
    await waitFor(() => expect(message()?.textContent).toContain('PIN șters.'));
    expect(callsOf(invoke, 'set_pin').at(-1)).toEqual({ firmaId: 7, pin: null });
    expect(await within(section).findByLabelText('PIN nou')).toBeTruthy();
    await waitFor(() => expect(screen.queryByTestId('pin-gate')).toBeNull());
  });
});

describe('VAT rates', () => {
  it('adds a rate (an empty percentage is 0), switches and deletes it', async () => {
    const { invoke, state, shell } = await openSettings({ cote: [cota({ id: 1, cod: '21', procent: 21 })] });
    const section = region('Cote TVA (Alfa Construct SRL)');
    const rows = await within(section).findAllByRole('row');
    expect(
      within(rows[0]!)
        .getAllByRole('columnheader')
        .map((h) => h.textContent),
    ).toEqual(['Cod', 'Denumire', 'Procent', 'UBL', 'Activă', 'Acțiuni']);
    expect(within(rows[1]!).getByText('21%')).toBeTruthy();

    typeIn(section, 'Cod', '  ');
    typeIn(section, 'Denumire', 'Nimic');
    fireEvent.click(within(section).getByRole('button', { name: 'Adaugă' }));
    await settle();
    expect(callsOf(invoke, 'create_cota_tva')).toEqual([]);
    expect(message()).toBeNull();

    typeIn(section, 'Cod', ' SC ');
    typeIn(section, 'Denumire', ' Scutit ');
    fireEvent.change(within(section).getByLabelText('Cod UBL'), { target: { value: 'E' } });
    fireEvent.click(within(section).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(message()?.textContent).toContain('Cotă TVA adăugată.'));
    expect(callsOf(invoke, 'create_cota_tva')).toEqual([
      { data: { firma_id: 7, cod: 'SC', denumire: 'Scutit', procent: 0, cod_ubl: 'E' } },
    ]);
    expect((within(section).getByLabelText('Cod') as HTMLInputElement).value).toBe('');
    expect((within(section).getByLabelText('Cod UBL') as HTMLSelectElement).value).toBe('S');

    const row = (await within(section).findByText('SC')).closest('tr') as HTMLElement;
    fireEvent.click(within(row).getByRole('button', { name: 'Da' }));
    await within(row).findByRole('button', { name: 'Nu' });
    expect(callsOf(invoke, 'update_cota_tva')).toEqual([{ id: state.cote[1]!.id, data: { activa: false } }]);
    expect(message()?.textContent).toContain('Cotă TVA adăugată.');

    fireEvent.click(within(row).getByRole('button', { name: 'Șterge' }));
    await waitFor(() => expect(message()?.textContent).toContain('Cotă ștearsă.'));
    expect(shell).toHaveBeenCalledWith(SHELL_OPS.ask, {
      message: 'Ștergi cota SC?',
      title: 'Confirmare ștergere',
      kind: 'warning',
    });
  });

  it('reads a percentage typed with a decimal comma, and refuses one that is not a number', async () => {
    const { invoke } = await openSettings({ cote: [cota({ id: 1, cod: '21', procent: 21 })] });
    const section = region('Cote TVA (Alfa Construct SRL)');
    await within(section).findAllByRole('row');
    typeIn(section, 'Cod', 'R');
    typeIn(section, 'Denumire', 'Redusă');
    typeIn(section, 'Procent (%)', '11,5 %');
    fireEvent.click(within(section).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() =>
      expect(message()?.textContent).toContain(
        '„Procent (%)”: „11,5 %” nu este un număr. Scrieți de exemplu 1.250,50.',
      ),
    );
    expect(callsOf(invoke, 'create_cota_tva')).toEqual([]);
    typeIn(section, 'Procent (%)', '11,5');
    fireEvent.click(within(section).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(message()?.textContent).toContain('Cotă TVA adăugată.'));
    expect(callsOf(invoke, 'create_cota_tva')).toEqual([
      { data: { firma_id: 7, cod: 'R', denumire: 'Redusă', procent: 11.5, cod_ubl: 'S' } },
    ]);
    expect((within(section).getByLabelText('Procent (%)') as HTMLInputElement).value).toBe('');
    expect(await within(section).findByText('11,5%')).toBeTruthy();
  });

  it('shows a refused addition after "Eroare: " and keeps the inputs; an empty list reads as loading', async () => {
    const { state } = await openSettings();
    const section = region('Cote TVA (Alfa Construct SRL)');
    expect(within(section).getByText('Se încarcă cotele TVA...')).toBeTruthy();
    state.failing.create_cota_tva = 'Database error: UNIQUE constraint failed: cote_tva.firma_id, cote_tva.cod';
    typeIn(section, 'Cod', '21');
    typeIn(section, 'Denumire', 'TVA 21%');
    typeIn(section, 'Procent (%)', '21');
    fireEvent.click(within(section).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(message()?.textContent).toContain('Eroare: Cota TVA cu codul 21 există deja.'));
    expect((within(section).getByLabelText('Procent (%)') as HTMLInputElement).value).toBe('21');
  });
});

describe('section messages', () => {
  it('each section answers above its own form: errors red, successes green, the newer replacing the older', async () => {
    const { state } = await openSettings({ units: [unit({ id: 1 })] });
    const units = region('Unități de măsură');
    const rates = region('Cote TVA (Alfa Construct SRL)');
    state.failing.create_unitate_masura = 'Database error: UNIQUE constraint failed: unitati_masura.cod';
    typeIn(units, 'Cod UBL', 'H87');
    typeIn(units, 'Denumire', 'Bucată');
    fireEvent.click(within(units).getByRole('button', { name: 'Adaugă' }));
    const error = await within(units).findByRole('alert');
    expect(error.textContent).toContain('Eroare: Unitatea de măsură cu codul H87 există deja.');
    expect(error.dataset.tone).toBe('error');
    expect(error.className).toContain('text-red-800');
    // The box stands before the section's add row, not at the top of the page.
    expect(error.compareDocumentPosition(within(units).getByLabelText('Cod UBL'))).toBe(
      Node.DOCUMENT_POSITION_FOLLOWING,
    );
    expect(within(region('Firme')).queryByRole('alert')).toBeNull();

    typeIn(rates, 'Cod', 'R5');
    typeIn(rates, 'Denumire', 'TVA 5%');
    fireEvent.click(within(rates).getByRole('button', { name: 'Adaugă' }));
    const success = await within(rates).findByRole('status');
    expect(success.textContent).toContain('Cotă TVA adăugată.');
    expect(success.className).toContain('text-green-800');

    delete state.failing.create_unitate_masura;
    typeIn(units, 'Cod UBL', 'KGM');
    typeIn(units, 'Denumire', 'Kilogram');
    fireEvent.click(within(units).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(within(units).getByRole('status').textContent).toContain('Unitate de măsură adăugată.'));
    expect(within(units).queryByRole('alert')).toBeNull();
  });
});

describe('messages that belong to what raised them', () => {
  it("the PIN's success goes with its company; a refused deletion goes with the next action anywhere", async () => {
    const { state } = await openSettings({ units: [unit({ id: 1 })] });
    const pin = region('Protecție PIN (Alfa Construct SRL)');
    type('PIN nou', '1234');
    type('Confirmă PIN', '1234');
    fireEvent.click(within(pin).getByRole('button', { name: 'Setează PIN' }));
    await waitFor(() => expect(within(pin).getByRole('status').textContent).toContain('PIN setat cu succes.'));
    await act(async () => useAppStore.getState().setPinUnlocked(true));
    const beta = () => within(region('Firme')).getByText('Beta Trans SRL').closest('tr') as HTMLElement;
    fireEvent.click(within(beta()).getByRole('button', { name: 'Selectează' }));
    const betaPin = await screen.findByRole('region', { name: 'Protecție PIN (Beta Trans SRL)' });
    expect(within(betaPin).queryByRole('status')).toBeNull();
    expect(message()).toBeNull();

    state.failing.delete_company = 'Database error: FOREIGN KEY constraint failed';
    fireEvent.click(within(beta()).getByRole('button', { name: 'Șterge' }));
    await waitFor(() =>
      expect(within(region('Firme')).getByRole('alert').textContent).toContain('Eroare: Firma nu poate fi ștearsă'),
    );
    const units = region('Unități de măsură');
    typeIn(units, 'Cod UBL', 'KGM');
    typeIn(units, 'Denumire', 'Kilogram');
    fireEvent.click(within(units).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(within(units).getByRole('status').textContent).toContain('Unitate de măsură adăugată.'));
    expect(screen.queryAllByRole('alert')).toEqual([]);

    // Opening a company's form is another action: the success before it goes.
    fireEvent.click(within(beta()).getByRole('button', { name: 'Editare' }));
    await settle();
    expect(message()).toBeNull();
  });
});

describe('the company form keeps typed work', () => {
  it('asks before a link, "Ieșire" or another company’s form drops it; a header switch leaves it open', async () => {
    const { shell } = await openSettings();
    const asked = () => shell.mock.calls.filter(([op]) => op === SHELL_OPS.ask).length;
    const alfa = within(region('Firme')).getByText('Alfa Construct SRL').closest('tr') as HTMLElement;
    const beta = within(region('Firme')).getByText('Beta Trans SRL').closest('tr') as HTMLElement;
    fireEvent.click(within(alfa).getByRole('button', { name: 'Editare' }));
    fireEvent.click(within(beta).getByRole('button', { name: 'Editare' }));
    await settle();
    // Nothing typed yet: no question.
    expect(asked()).toBe(0);
    expect(field('Denumire *').value).toBe('Beta Trans SRL');

    fireEvent.input(field('Telefon'), { target: { value: '0264 123 456' } });
    shell.mockImplementation(async () => false);
    fireEvent.click(within(alfa).getByRole('button', { name: 'Editare' }));
    fireEvent.click(within(screen.getByTestId('company-form')).getByRole('button', { name: 'Ieșire' }));
    await act(async () => {
      fireEvent.click(screen.getByRole('link', { name: 'Acasă' }));
    });
    expect(asked()).toBe(3);
    expect(field('Denumire *').value).toBe('Beta Trans SRL');
    expect(field('Telefon').value).toBe('0264 123 456');

    // The form edits a company whatever the active one: the header switches without a question and keeps it.
    shell.mockImplementation(async () => true);
    fireEvent.change(screen.getByRole('combobox', { name: 'Firma activă' }), { target: { value: '9' } });
    await waitFor(() => expect(useAppStore.getState().activeCompany?.id).toBe(9));
    expect(asked()).toBe(3);
    expect(field('Telefon').value).toBe('0264 123 456');

    await act(async () => {
      fireEvent.click(screen.getByRole('link', { name: 'Acasă' }));
    });
    await waitFor(() => expect(screen.queryByRole('heading', { name: 'Firme' })).toBeNull());
    expect(asked()).toBe(4);
  });
});

describe('text size', () => {
  it.each([
    [16, '16px (implicit)'],
    [17, '17px (mărit)'],
    [12, '12px (micșorat)'],
  ])('%i px reads %s', (px, label) => {
    expect(fontSizeLabel(px)).toBe(label);
  });

  it('stops at 12 and 32, keeps the size and offers "Resetează" only away from 16', async () => {
    await openSettings();
    const section = region('Dimensiune text');
    const smaller = within(section).getByRole('button', { name: 'A-' }) as HTMLButtonElement;
    const larger = within(section).getByRole('button', { name: 'A+' }) as HTMLButtonElement;
    expect(smaller.title).toBe('Micșorează');
    expect(larger.title).toBe('Mărește');
    expect(within(section).queryByRole('button', { name: 'Resetează' })).toBeNull();

    fireEvent.click(larger);
    expect(screen.getByTestId('font-size-label').textContent).toBe('17px (mărit)');
    expect(window.localStorage.getItem(FONT_SIZE_KEY)).toBe('17');
    expect(document.documentElement.style.fontSize).toBe('17px');

    fireEvent.change(within(section).getByRole('slider'), { target: { value: '32' } });
    expect(larger.disabled).toBe(true);
    fireEvent.change(within(section).getByRole('slider'), { target: { value: '12' } });
    expect(smaller.disabled).toBe(true);
    expect(screen.getByTestId('font-size-label').textContent).toBe('12px (micșorat)');

    fireEvent.click(within(section).getByRole('button', { name: 'Resetează' }));
    expect(screen.getByTestId('font-size-label').textContent).toBe('16px (implicit)');
    expect(within(section).queryByRole('button', { name: 'Resetează' })).toBeNull();
  });
});

describe('units of measure', () => {
  it('upper-cases and trims the code, adds, switches and deletes a unit', async () => {
    const { invoke, shell } = await openSettings({ activeId: null, units: [unit({ id: 1 })] });
    const section = region('Unități de măsură');
    await within(section).findByText('H87');
    fireEvent.change(within(section).getByLabelText('Cod UBL'), { target: { value: ' kgm' } });
    expect((within(section).getByLabelText('Cod UBL') as HTMLInputElement).value).toBe(' KGM');
    fireEvent.change(within(section).getByLabelText('Denumire'), { target: { value: 'Kilogram ' } });
    fireEvent.click(within(section).getByRole('button', { name: 'Adaugă' }));
    await waitFor(() => expect(message()?.textContent).toContain('Unitate de măsură adăugată.'));
    expect(callsOf(invoke, 'create_unitate_masura')).toEqual([{ data: { cod: 'KGM', denumire: 'Kilogram' } }]);

    const row = (await within(section).findByText('KGM')).closest('tr') as HTMLElement;
    fireEvent.click(within(row).getByRole('button', { name: 'Da' }));
    await within(row).findByRole('button', { name: 'Nu' });

    fireEvent.click(within(row).getByRole('button', { name: 'Șterge' }));
    await waitFor(() => expect(message()?.textContent).toContain('Unitate de măsură ștearsă.'));
    expect(shell).toHaveBeenCalledWith(SHELL_OPS.ask, {
      message: 'Ștergi unitatea de măsură KGM (Kilogram)?',
      title: 'Confirmare ștergere',
      kind: 'warning',
    });
    await waitFor(() => expect(within(section).queryByText('KGM')).toBeNull());
  });
});
