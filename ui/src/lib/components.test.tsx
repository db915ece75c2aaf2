import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Articol, UnitateMasura } from '../api/types';
import { ArticleAutocomplete, articleVatCode, suggestArticles, suggestUnits, UnitAutocomplete } from './Autocomplete';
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
  it.each([
    ['cim', ['Ciment Portland']],
    ['CAR', ['Cărămidă plină']],
    ['01', ['Ciment Portland']],
    ['marf', ['Transport marfă']],
    ['vechi', []],
  ])('articles for %j: %j', (filter, names) => {
    expect(suggestArticles(articles, filter).map((a) => a.denumire)).toEqual(names);
  });

  it('offers at most 20 active articles, in the list order, for a blank filter', () => {
    const shown = suggestArticles(articles, '  ');
    expect(shown).toHaveLength(20);
    expect(shown[0]!.denumire).toBe('Ciment Portland');
    expect(shown.some((a) => !a.activ)).toBe(false);
  });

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
    return (
      <ArticleAutocomplete articles={articles} value={name} onChange={setName} onSelect={onPick} ariaLabel="Denumire" />
    );
  }

  it('suggests while typing, hands the chosen article over and closes', () => {
    const pick = vi.fn();
    render(<ArticleLine onPick={pick} />);
    const field = screen.getByRole('combobox', { name: 'Denumire' });
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: 'ci' } });
    const options = screen.getAllByRole('option');
    expect(options.map((o) => o.textContent)).toEqual(['[CIM-01]Ciment Portland10,00\u00a0RON / buc']);
    fireEvent.mouseDown(options[0]!);
    expect(pick).toHaveBeenCalledWith(articles[0]);
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('closes on an emptied field and on a press outside', () => {
    render(<ArticleLine onPick={() => {}} />);
    const field = screen.getByRole('combobox', { name: 'Denumire' });
    fireEvent.change(field, { target: { value: 'ci' } });
    expect(screen.getByRole('listbox')).toBeTruthy();
    fireEvent.change(field, { target: { value: '' } });
    expect(screen.queryByRole('listbox')).toBeNull();
    fireEvent.focus(field);
    expect(screen.getByRole('listbox')).toBeTruthy();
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
        <ArticleAutocomplete
          articles={articles}
          value={name}
          onChange={setName}
          onSelect={onPick}
          ariaLabel="Denumire"
        />
        <button type="submit">Salvează</button>
      </form>
    );
  }

  it('moves with the arrows, picks with Enter and never submits the form', () => {
    const pick = vi.fn();
    const submit = vi.fn();
    render(<ArticleForm onPick={pick} onSubmit={submit} />);
    const field = screen.getByRole('combobox', { name: 'Denumire' });
    fireEvent.change(field, { target: { value: 'ci' } });
    // Enter with nothing highlighted: no pick, no submit.
    expect(fireEvent.keyDown(field, { key: 'Enter' })).toBe(false);
    expect(pick).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: 'c' } });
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

  it.each(['Escape', 'Tab'])('%s closes the list without picking', (key) => {
    const pick = vi.fn();
    render(<ArticleForm onPick={pick} onSubmit={() => {}} />);
    const field = screen.getByRole('combobox', { name: 'Denumire' });
    fireEvent.change(field, { target: { value: 'ci' } });
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    fireEvent.keyDown(field, { key });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(pick).not.toHaveBeenCalled();
    // ArrowDown opens it again.
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    expect(screen.getByRole('listbox')).toBeTruthy();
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
