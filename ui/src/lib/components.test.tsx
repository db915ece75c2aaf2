import { QueryClientProvider } from '@tanstack/react-query';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState, type ReactElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Articol, UnitateMasura } from '../api/types';
import { createQueryClient } from '../shell/queryClient';
import { callsOf } from '../test/fakeScreensCore';
import { installFakeIpc } from '../test/fakeIpc';
import { ArticleAutocomplete, articleVatCode, suggestUnits, UnitAutocomplete } from './Autocomplete';
import { confirmAction } from './confirm';
import { DateField } from './DateField';
import { NumberField } from './NumberField';
import { receiptPaymentModes } from './options';
import { StatusBadge } from './StatusBadge';

function articol(id: number, denumire: string, cod: string | null, overrides: Partial<Articol> = {}): Articol {
  return {
    id,
    firma_id: 7,
    cod,
    denumire,
    um: 'buc',
    pret: 10,
    cota_tva: 21,
    tip: 'produs',
    descriere: null,
    activ: true,
    created_at: null,
    ...overrides,
  };
}

function unit(id: number, cod: string, denumire: string, activa = true): UnitateMasura {
  return { id, cod, denumire, activa, created_at: null };
}

const articles = [
  articol(1, 'Ciment Portland', 'CIM-01'),
  articol(2, 'Cărămidă plină', 'CAR'),
  articol(3, 'Transport marfă', null),
  articol(4, 'Ciment vechi', 'CIM-00', { activ: false }),
  ...Array.from({ length: 25 }, (_, i) => articol(100 + i, `Șurub M${i}`, `SRB${i}`)),
];

afterEach(() => {
  vi.restoreAllMocks();
});

/** A core that holds `articles` for company 7 and answers their list's queries, each answer awaited for `hold`. */
function installArticles(hold?: () => Promise<void>) {
  return installFakeIpc(async (name) => {
    if (name !== 'list_articole') return null;
    await hold?.();
    return articles;
  });
}

function renderWithCore(ui: ReactElement) {
  return render(<QueryClientProvider client={createQueryClient()}>{ui}</QueryClientProvider>);
}

/** Lets the core's answers arrive and the screen draw them. */
const answered = () => act(() => new Promise((resolve) => setTimeout(resolve, 20)));

describe('status pill', () => {
  it.each([
    [null, 'Nouă', 'gray'],
    ['', 'Nouă', 'gray'],
    ['validata', 'Validată', 'green'],
    ['incarcata', 'Încărcată', 'blue'],
    ['depusa', 'Depusă', 'indigo'],
    ['eroare', 'Eroare', 'red'],
    ['ok', 'OK', 'green'],
    ['nok', 'Eroare', 'red'],
    ['storno', 'Storno', 'purple'],
    ['in prelucrare', 'in prelucrare', 'gray'],
    ['constructor', 'constructor', 'gray'],
  ])('%j reads %s in %s', (status, label, tone) => {
    const { container } = render(<StatusBadge status={status} />);
    expect(container.textContent).toBe(label);
    expect(container.firstElementChild!.getAttribute('data-tone')).toBe(tone);
  });
});

describe('suggestions', () => {
  it('offers every matching active unit, by code or name', () => {
    const units = [
      unit(1, 'H87', 'Bucată'),
      unit(2, 'KGM', 'Kilogram'),
      unit(3, 'HUR', 'Oră'),
      unit(4, 'XBX', 'Cutie', false),
    ];
    expect(suggestUnits(units, 'h').map((u) => u.cod)).toEqual(['H87', 'HUR']);
    expect(suggestUnits(units, 'kilo').map((u) => u.cod)).toEqual(['KGM']);
    expect(suggestUnits(units, '')).toHaveLength(3);
  });

  it.each([
    [19, '19'],
    [21, '21'],
    [0, '0'],
    [24, null],
    [9.5, null],
  ])('an article at %s %% brings the line VAT code %j', (rate, code) => {
    expect(articleVatCode({ cota_tva: rate })).toBe(code);
  });
});

describe('line entry fields', () => {
  function ArticleLine({ onPick }: { onPick: (a: Articol) => void }) {
    const [name, setName] = useState('');
    return <ArticleAutocomplete firmaId={7} value={name} onChange={setName} onSelect={onPick} ariaLabel="Denumire" />;
  }

  it('asks the core for the first 20 active articles holding the text typed, and hands the chosen one over', async () => {
    const invoke = installArticles();
    const pick = vi.fn();
    renderWithCore(<ArticleLine onPick={pick} />);
    const field = screen.getByRole('combobox', { name: 'Denumire' });
    // Nothing is read before the list opens.
    expect(callsOf(invoke, 'list_articole')).toEqual([]);
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: ' ci ' } });
    await waitFor(
      () =>
        expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual([
          '[CIM-01]Ciment Portland10,00\u00a0RON / buc',
        ]),
      { timeout: 5000 },
    );
    expect(callsOf(invoke, 'list_articole').at(-1)).toEqual({
      firmaId: 7,
      query: { search: 'ci', status: 'activ', limit: 20 },
    });
    const options = screen.getAllByRole('option');
    fireEvent.mouseDown(options[0]!);
    expect(pick).toHaveBeenCalledWith(articles[0]);
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('shows what the core finds for a text without diacritics, and no article the core gives as inactive', async () => {
    installFakeIpc((name) =>
      name === 'list_articole' ? { rows: [articles[1], articles[3]], count_all: 29, count_matching: 2 } : null,
    );
    renderWithCore(<ArticleLine onPick={() => {}} />);
    fireEvent.change(screen.getByRole('combobox', { name: 'Denumire' }), { target: { value: 'caramida' } });
    await screen.findByRole('listbox', undefined, { timeout: 5000 });
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual([
      '[CAR]Cărămidă plină10,00\u00a0RON / buc',
    ]);
  });

  it('while the core answers one text, the keys typed meanwhile make one question: the latest text', async () => {
    let release: () => void = () => {};
    const invoke = installArticles(() => new Promise<void>((resolve) => (release = resolve)));
    renderWithCore(<ArticleLine onPick={() => {}} />);
    const field = screen.getByRole('combobox', { name: 'Denumire' });
    fireEvent.change(field, { target: { value: 'c' } });
    await answered();
    fireEvent.change(field, { target: { value: 'ci' } });
    fireEvent.change(field, { target: { value: 'cim' } });
    fireEvent.change(field, { target: { value: 'cime' } });
    await answered();
    const searched = () => callsOf(invoke, 'list_articole').map((c) => (c.query as { search: string }).search);
    expect(searched()).toEqual(['c']);
    await act(async () => release());
    await waitFor(() => expect(searched()).toEqual(['c', 'cime']), { timeout: 5000 });
    await act(async () => release());
    await waitFor(
      () =>
        expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual([
          '[CIM-01]Ciment Portland10,00\u00a0RON / buc',
        ]),
      { timeout: 5000 },
    );
  });

  it('closes on an emptied field and on a press outside', async () => {
    installArticles();
    renderWithCore(<ArticleLine onPick={() => {}} />);
    const field = screen.getByRole('combobox', { name: 'Denumire' });
    fireEvent.change(field, { target: { value: 'ci' } });
    expect(await screen.findByRole('listbox', undefined, { timeout: 5000 })).toBeTruthy();
    fireEvent.change(field, { target: { value: '' } });
    expect(screen.queryByRole('listbox')).toBeNull();
    fireEvent.focus(field);
    expect(await screen.findByRole('listbox', undefined, { timeout: 5000 })).toBeTruthy();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('draws nothing while no unit matches', () => {
    function UnitLine() {
      const [um, setUm] = useState('');
      return (
        <UnitAutocomplete
          units={[unit(1, 'H87', 'Bucată')]}
          value={um}
          onChange={setUm}
          onSelect={() => {}}
          ariaLabel="UM"
        />
      );
    }
    render(<UnitLine />);
    fireEvent.change(screen.getByRole('combobox', { name: 'UM' }), { target: { value: 'zzz' } });
    expect(screen.queryByRole('listbox')).toBeNull();
    fireEvent.change(screen.getByRole('combobox', { name: 'UM' }), { target: { value: 'bu' } });
    expect(screen.getByRole('option').textContent).toBe('BucatăH87');
  });
});

describe('suggestions from the keyboard', () => {
  function ArticleForm({ onPick, onSubmit }: { onPick: (a: Articol) => void; onSubmit: () => void }) {
    const [name, setName] = useState('');
    return (
      <form
        onSubmit={(e) => {
          e.preventDefault();
          onSubmit();
        }}
      >
        <ArticleAutocomplete firmaId={7} value={name} onChange={setName} onSelect={onPick} ariaLabel="Denumire" />
        <button type="submit">Salvează</button>
      </form>
    );
  }

  beforeEach(() => {
    installArticles();
  });

  it('moves with the arrows, picks with Enter and never submits the form', async () => {
    const pick = vi.fn();
    const submit = vi.fn();
    renderWithCore(<ArticleForm onPick={pick} onSubmit={submit} />);
    const field = screen.getByRole('combobox', { name: 'Denumire' });
    fireEvent.change(field, { target: { value: 'ci' } });
    await screen.findByRole('listbox', undefined, { timeout: 5000 });
    // Enter with nothing highlighted: no pick, no submit.
    expect(fireEvent.keyDown(field, { key: 'Enter' })).toBe(false);
    expect(pick).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: 'c' } });
    await waitFor(() => expect(screen.getAllByRole('option').length).toBeGreaterThan(1), { timeout: 5000 });
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    fireEvent.keyDown(field, { key: 'ArrowUp' });
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    const highlighted = screen.getAllByRole('option').find((o) => o.getAttribute('aria-selected') === 'true');
    expect(highlighted?.textContent).toContain('Cărămidă plină');
    expect(field.getAttribute('aria-activedescendant')).toBe(highlighted?.id);
    expect(fireEvent.keyDown(field, { key: 'Enter' })).toBe(false);
    expect(pick).toHaveBeenCalledWith(articles[1]);
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(submit).not.toHaveBeenCalled();
  });

  it.each(['Escape', 'Tab'])('%s closes the list without picking', async (key) => {
    const pick = vi.fn();
    renderWithCore(<ArticleForm onPick={pick} onSubmit={() => {}} />);
    const field = screen.getByRole('combobox', { name: 'Denumire' });
    fireEvent.change(field, { target: { value: 'ci' } });
    await screen.findByRole('listbox', undefined, { timeout: 5000 });
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    fireEvent.keyDown(field, { key });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(pick).not.toHaveBeenCalled();
    // ArrowDown opens it again.
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    expect(await screen.findByRole('listbox', undefined, { timeout: 5000 })).toBeTruthy();
  });
});

describe('Romanian number and date fields', () => {
  function PriceField() {
    const [text, setText] = useState('');
    return <NumberField id="pret" label="Preț" ariaLabel="Preț" value={text} onChange={setText} maxDecimals={4} />;
  }

  it('is a text field that names itself in Romanian when left with no number', () => {
    render(<PriceField />);
    const field = screen.getByRole('textbox', { name: 'Preț' });
    expect(field.getAttribute('type')).toBe('text');
    expect(field.getAttribute('inputmode')).toBe('decimal');
    fireEvent.change(field, { target: { value: '12,5x' } });
    expect(screen.queryByText(/nu este un număr/)).toBeNull();
    fireEvent.blur(field);
    expect(screen.getByText('„Preț”: „12,5x” nu este un număr. Scrieți de exemplu 1.250,50.')).toBeTruthy();
    expect(field.getAttribute('aria-invalid')).toBe('true');
    fireEvent.change(field, { target: { value: '1.250,50' } });
    fireEvent.blur(field);
    expect(screen.queryByText(/nu este un număr/)).toBeNull();
  });

  function IssueDate({ initial, seen }: { initial: string; seen: (v: string) => void }) {
    const [value, setValue] = useState(initial);
    return (
      <DateField
        id="data"
        ariaLabel="Data emitere"
        value={value}
        onChange={(v) => {
          setValue(v);
          seen(v);
        }}
      />
    );
  }

  it.each([
    ['17.12.2026', '2026-12-17'],
    ['7.1.2026', '2026-01-07'],
    ['29.02.2025', '29.02.2025'],
    ['17.12', '17.12'],
    ['', ''],
  ])('typed %j hands over %j', (typed, value) => {
    const seen = vi.fn();
    render(<IssueDate initial="2026-01-01" seen={seen} />);
    const field = screen.getByRole('textbox', { name: 'Data emitere' }) as HTMLInputElement;
    expect(field.value).toBe('01.01.2026');
    fireEvent.change(field, { target: { value: typed } });
    expect(seen).toHaveBeenLastCalledWith(value);
  });

  it('shows a Romanian calendar whatever the locale and picks a day from it', () => {
    const seen = vi.fn();
    render(<IssueDate initial="2026-12-17" seen={seen} />);
    fireEvent.click(screen.getByRole('button', { name: 'Alege data din calendar' }));
    expect(screen.getByText('decembrie 2026')).toBeTruthy();
    expect(screen.getByText('Lu')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Luna următoare' }));
    fireEvent.click(screen.getByRole('button', { name: 'luni, 4 ianuarie 2027' }));
    expect(seen).toHaveBeenLastCalledWith('2027-01-04');
    expect((screen.getByRole('textbox', { name: 'Data emitere' }) as HTMLInputElement).value).toBe('04.01.2027');
  });
});

describe('confirmation and options', () => {
  it.each([
    [true, true],
    [false, false],
    [null, false],
  ])('goes on only for a yes answer: %j', async (answer, goesOn) => {
    const shell = vi.fn(async () => answer);
    window.__QUORVANE_IPC__ = { invoke: vi.fn(), shell };
    await expect(confirmAction('Ștergeți factura?', 'Confirmare ștergere')).resolves.toBe(goesOn);
    expect(shell).toHaveBeenCalledWith('dialog:ask', {
      message: 'Ștergeți factura?',
      title: 'Confirmare ștergere',
      kind: 'warning',
    });
  });

  it('treats a failing dialog, or no shell at all, as no', async () => {
    await expect(confirmAction('x', 'y', 'info')).resolves.toBe(false);
  });

  it('offers the receipt payment modes in order', () => {
    expect(receiptPaymentModes.map((m) => `${m.value}:${m.label}`)).toEqual([
      'numerar:Numerar',
      'card:Card',
      'transfer:Transfer bancar',
      'OP:Ordin de plata',
    ]);
  });
});
