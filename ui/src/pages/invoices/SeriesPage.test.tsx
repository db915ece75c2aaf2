import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Serie } from '../../api/types';
import { SHELL_OPS } from '../../shell/facilities';
import { resetStore } from '../../test/fakeCore';
import { callsOf, installScreensCore, installShellFacilities } from '../../test/fakeScreensCore';
import { renderAt } from '../../test/renderApp';
import { nextSeriesNumber, seriesStartFrom } from './series';

const TOO_LARGE = '„Nr. început” este prea mare: scrieți cel mult 9.007.199.254.740.991.';

const serie = (overrides: Partial<Serie>): Serie => ({
  id: 1,
  firma_id: 7,
  serie: 'FCT',
  numar_curent: 0,
  numar_start: 1,
  implicita: false,
  created_at: null,
  ...overrides,
});

describe('series numbers', () => {
  it.each([
    [0, 100, 100, 'a new series starts at its start'],
    [100, 100, 101, 'after its first document'],
    [12, 1, 13, 'the highest number in use counts, not a lower stored counter'],
    [0, 0, 1, 'a start of 0 still gives 1'],
  ])('counter %s, start %s: next %s (%s)', (numar_curent, numar_start, next) => {
    expect(nextSeriesNumber({ numar_curent, numar_start })).toBe(next);
  });

  it.each([
    ['', { ok: true, value: 1 }],
    ['0', { ok: true, value: 1 }],
    ['100', { ok: true, value: 100 }],
    [
      '1.000',
      {
        ok: false,
        message:
          '„Nr. început”: „1.000” se poate citi în două feluri. Scrieți zecimalele după virgulă (de exemplu 1.250,50 sau 1,25).',
      },
    ],
    ['10 000', { ok: true, value: 10000 }],
    ['-5', { ok: true, value: -5 }],
    ['2,5', { ok: false, message: '„Nr. început” trebuie să fie un număr întreg.' }],
    ['2.5', { ok: false, message: '„Nr. început” trebuie să fie un număr întreg.' }],
    ['abc', { ok: false, message: '„Nr. început”: „abc” nu este un număr. Scrieți de exemplu 1.250,50.' }],
    ['9007199254740991', { ok: true, value: 9007199254740991 }],
    ['9007199254740992', { ok: false, message: TOO_LARGE }],
    ['9223372036854775807', { ok: false, message: TOO_LARGE }],
  ])('a start typed as %j reads %j', (text, reading) => {
    expect(seriesStartFrom(text)).toEqual(reading);
  });
});

/** A core that keeps the series of the three kinds; `refuse` makes the named commands fail with their text. */
function installSeriesCore(refuse: Record<string, string> = {}) {
  const rows: Record<string, Serie[]> = {
    facturi: [serie({ id: 1, serie: 'FCT', numar_curent: 12, implicita: true }), serie({ id: 2, serie: 'FX' })],
    proforme: [serie({ id: 3, serie: 'PF', implicita: true })],
    chitante: [],
  };
  let nextId = 50;
  const kinds = {
    facturi: ['list_serii_facturi', 'create_serie_factura', 'delete_serie_factura', 'set_serie_factura_implicita'],
    proforme: ['list_serii_proforme', 'create_serie_proforma', 'delete_serie_proforma', 'set_serie_proforma_implicita'],
    chitante: ['list_serii_chitante', 'create_serie_chitanta', 'delete_serie_chitanta', 'set_serie_implicita'],
  } as const;
  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {};
  for (const [kind, [list, create, remove, setDefault]] of Object.entries(kinds) as [
    keyof typeof kinds,
    readonly string[],
  ][]) {
    answers[list!] = () => rows[kind];
    answers[create!] = (a) => {
      const made = serie({ id: nextId++, serie: a.serie as string, numar_start: a.numarStart as number });
      rows[kind] = [...rows[kind]!, made];
      return made;
    };
    answers[remove!] = (a) => {
      rows[kind] = rows[kind]!.filter((s) => s.id !== a.id);
      return null;
    };
    answers[setDefault!] = (a) => {
      rows[kind] = rows[kind]!.map((s) => ({ ...s, implicita: s.id === a.serieId }));
      return rows[kind]!.find((s) => s.id === a.serieId);
    };
  }
  return installScreensCore({ answers, failing: refuse });
}

const card = (title: string) => screen.getByRole('heading', { name: title }).parentElement as HTMLElement;
const cellTexts = (title: string) =>
  within(card(title))
    .getAllByRole('row')
    .slice(1)
    .map((r) =>
      within(r)
        .getAllByRole('cell')
        .slice(0, 4)
        .map((c) => c.textContent),
    );

beforeEach(() => {
  resetStore();
});

async function openSeries(refuse: Record<string, string> = {}, answers: boolean[] = []) {
  const core = installSeriesCore(refuse);
  const shell = installShellFacilities(answers);
  await renderAt('/serii');
  await screen.findByRole('heading', { name: 'Serii documente' });
  await screen.findByText('Nu există serii. Adaugă prima serie de chitanțe.');
  return { ...core, shell };
}

describe('series screen', () => {
  it('lists each kind with its next number and default, and adds a series trimmed, in capitals', async () => {
    const { invoke } = await openSeries();
    expect(screen.getByText('Alfa Construct SRL — Gestionare serii facturi, proforme și chitanțe')).toBeTruthy();
    await waitFor(() =>
      expect(cellTexts('Serii facturi')).toEqual([
        ['FCT', '1', '13', 'Da'],
        ['FX', '1', '1', 'Setează'],
      ]),
    );
    const receipts = card('Serii chitanțe');
    const prefix = within(receipts).getByLabelText('Serie nouă') as HTMLInputElement;
    fireEvent.change(prefix, { target: { value: '  cht ' } });
    expect(prefix.value).toBe('  CHT ');
    fireEvent.change(within(receipts).getByLabelText('Nr. început'), { target: { value: '' } });
    fireEvent.click(within(receipts).getByRole('button', { name: 'Adaugă serie' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toContain('Serie chitanțe adăugată cu succes.'));
    expect(callsOf(invoke, 'create_serie_chitanta')).toEqual([{ firmaId: 7, serie: 'CHT', numarStart: 1 }]);
    expect(prefix.value).toBe('');
    expect((within(receipts).getByLabelText('Nr. început') as HTMLInputElement).value).toBe('1');
    await waitFor(() => expect(cellTexts('Serii chitanțe')).toEqual([['CHT', '1', '1', 'Setează']]));
  });

  it.each([
    ['Serii facturi', 'Introduceți un prefix de serie pentru facturi.'],
    ['Serii proforme', 'Introduceți un prefix de serie pentru proforme.'],
    ['Serii chitanțe', 'Introduceți un prefix de serie pentru chitanțe.'],
  ])('%s: a blank prefix is refused and nothing is sent', async (title, message) => {
    const { invoke } = await openSeries();
    fireEvent.change(within(card(title)).getByLabelText('Serie nouă'), { target: { value: '   ' } });
    fireEvent.click(within(card(title)).getByRole('button', { name: 'Adaugă serie' }));
    expect(screen.getByRole('alert').textContent).toContain(message);
    expect(invoke.mock.calls.filter(([n]) => n.startsWith('create_serie'))).toEqual([]);
    fireEvent.click(within(screen.getByRole('alert')).getByRole('button', { name: 'X' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('refuses a start that is no whole number itself, sending nothing', async () => {
    const { invoke } = await openSeries();
    const invoices = card('Serii facturi');
    fireEvent.change(within(invoices).getByLabelText('Serie nouă'), { target: { value: 'ab' } });
    fireEvent.change(within(invoices).getByLabelText('Nr. început'), { target: { value: '2,5' } });
    fireEvent.click(within(invoices).getByRole('button', { name: 'Adaugă serie' }));
    expect(screen.getByRole('alert').textContent).toContain('„Nr. început” trebuie să fie un număr întreg.');
    expect(invoke.mock.calls.filter(([n]) => n.startsWith('create_serie'))).toEqual([]);
    expect((within(invoices).getByLabelText('Nr. început') as HTMLInputElement).value).toBe('2,5');
  });

  it.each(['Serii facturi', 'Serii proforme', 'Serii chitanțe'])(
    '%s: a start too large to send as typed is refused in Romanian, sending nothing',
    async (title) => {
      const { invoke } = await openSeries();
      const kind = card(title);
      fireEvent.change(within(kind).getByLabelText('Serie nouă'), { target: { value: 'big' } });
      fireEvent.change(within(kind).getByLabelText('Nr. început'), { target: { value: '9223372036854775807' } });
      fireEvent.click(within(kind).getByRole('button', { name: 'Adaugă serie' }));
      expect(screen.getByRole('alert').textContent).toContain(TOO_LARGE);
      expect(screen.getByRole('alert').textContent).not.toContain('invalid args');
      expect(invoke.mock.calls.filter(([n]) => n.startsWith('create_serie'))).toEqual([]);
      expect((within(kind).getByLabelText('Nr. început') as HTMLInputElement).value).toBe('9223372036854775807');
    },
  );

  it('shows a refusal as received and keeps the fields; an older success stays beside it', async () => {
    await openSeries({ create_serie_factura: 'Database error: database is locked' });
    const invoices = card('Serii facturi');
    fireEvent.click(within(invoices).getByRole('button', { name: 'Setează' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toContain('Serie implicită actualizată.'));
    await waitFor(() => expect(cellTexts('Serii facturi').map((r) => r[3])).toEqual(['Setează', 'Da']));
    expect(cellTexts('Serii proforme').map((r) => r[3])).toEqual(['Da']);

    fireEvent.change(within(invoices).getByLabelText('Serie nouă'), { target: { value: 'ab' } });
    fireEvent.change(within(invoices).getByLabelText('Nr. început'), { target: { value: '100' } });
    fireEvent.click(within(invoices).getByRole('button', { name: 'Adaugă serie' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toContain('Database error: database is locked'));
    expect(screen.getByRole('status').textContent).toContain('Serie implicită actualizată.');
    expect((within(invoices).getByLabelText('Serie nouă') as HTMLInputElement).value).toBe('AB');
    expect((within(invoices).getByLabelText('Nr. început') as HTMLInputElement).value).toBe('100');
  });

  it('deletes only after yes, the default series too', async () => {
    const { invoke, shell } = await openSeries({}, [false, true]);
    const proformas = card('Serii proforme');
    await waitFor(() => expect(cellTexts('Serii proforme')).toHaveLength(1));
    fireEvent.click(within(proformas).getByRole('button', { name: 'Șterge' }));
    await waitFor(() => expect(shell).toHaveBeenCalledTimes(1));
    expect(callsOf(invoke, 'delete_serie_proforma')).toEqual([]);
    fireEvent.click(within(proformas).getByRole('button', { name: 'Șterge' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toContain('Serie ștearsă.'));
    expect(callsOf(invoke, 'delete_serie_proforma')).toEqual([{ id: 3 }]);
    await screen.findByText('Nu există serii. Adaugă prima serie de proforme.');
    expect(shell).toHaveBeenCalledWith(SHELL_OPS.ask, {
      message: 'Ești sigur că vrei să ștergi această serie?',
      title: 'Confirmare ștergere',
      kind: 'warning',
    });
  });
});
