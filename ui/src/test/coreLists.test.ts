import { describe, expect, it } from 'vitest';
import type { Chitanta, Invoice } from '../api/types';
import { initialFilters, type ListFilters } from '../pages/invoices/listRules';
import { noReceiptFilters } from '../pages/proformas-receipts/receiptRules';
import {
  filterByDate,
  filterInvoices,
  filterProformas,
  filterReceipts,
  invoicesByIndex,
  normalizeDateText,
  sortInvoices,
} from './coreLists';
import { invoice } from './fixtures';

// The fakes answer the screens' list queries by these rules; a fake that answered otherwise than the core would let
// a screen test pass on rows the program never shows.

// As the core lists them: newest first, then by number descending.
const list: Invoice[] = [
  invoice({
    id: 1,
    seria: 'FCT',
    numar: 12,
    data_emitere: '2025-03-10',
    data_scadenta: '2025-04-01',
    partener_denumire: 'Beta SRL',
    status_depunere: null,
    anulata: 1,
  }),
  invoice({
    id: 2,
    seria: 'FCT',
    numar: 11,
    data_emitere: '2025-03-10',
    data_scadenta: null,
    partener_denumire: 'Alfa 12 SRL',
    status_depunere: 'depusa',
  }),
  invoice({
    id: 3,
    seria: 'AB',
    numar: 120,
    data_emitere: '2025-03-05',
    data_scadenta: '2025-03-20',
    partener_denumire: null,
    status_depunere: 'validata',
  }),
  invoice({
    id: 4,
    seria: 'AB',
    numar: 7,
    data_emitere: '2025-02-28',
    data_scadenta: '2025-03-30',
    partener_denumire: 'Gama',
    status_depunere: 'ok',
  }),
  invoice({
    id: 5,
    seria: 'X',
    numar: 3,
    data_emitere: '2025-02-01',
    data_scadenta: '',
    partener_denumire: 'Delta',
    status_depunere: 'eroare',
  }),
  invoice({
    id: 6,
    seria: 'X',
    numar: 2,
    data_emitere: '2025-01-15',
    data_scadenta: null,
    partener_denumire: 'Epsilon',
    status_depunere: 'nok',
  }),
  invoice({
    id: 7,
    seria: 'X',
    numar: 1,
    data_emitere: '2025-01-15',
    data_scadenta: null,
    partener_denumire: 'Zeta',
    status_depunere: 'incarcata',
  }),
  invoice({
    id: 8,
    seria: 'X',
    numar: 0,
    data_emitere: '2025-01-01',
    data_scadenta: null,
    partener_denumire: 'Eta',
    status_depunere: '',
  }),
];

const ids = (rows: readonly Invoice[]) => rows.map((r) => r.id);

describe('the invoice list filters', () => {
  it.each<[string, Partial<ListFilters>, number[]]>([
    ['nothing set', {}, [1, 2, 3, 4, 5, 6, 7, 8]],
    ['series and number run together', { search: 'fct12' }, [1]],
    ['a number found in numbers, series texts and names', { search: '12' }, [1, 2, 3]],
    ['a series in any case', { search: 'ab' }, [3, 4]],
    ['a customer name', { search: 'DELTA' }, [5]],
    ['"Nouă": no status, a cancelled invoice included', { status: 'noua' }, [1, 8]],
    ['"Depusă": depusa, validata and ok', { status: 'depusa' }, [2, 3, 4]],
    ['"Eroare": eroare and nok', { status: 'eroare' }, [5, 6]],
    ['"Încărcată"', { status: 'incarcata' }, [7]],
    ['one day, both ends included', { from: '2025-03-10', to: '2025-03-10' }, [1, 2]],
    ['from a day on', { from: '2025-02-28' }, [1, 2, 3, 4]],
    ['up to a day', { to: '2025-01-15' }, [6, 7, 8]],
    ['a bound half typed filters nothing until it names a day', { from: '28.02', to: '2025-01-15' }, [6, 7, 8]],
    ['all four at once', { search: 'x', status: 'eroare', from: '2025-01-15', to: '2025-02-01' }, [5, 6]],
  ])('%s', (_case, set, expected) => {
    const filters = { ...initialFilters, ...set };
    expect(ids(filterInvoices(list, filters))).toEqual(expected);
  });
});

describe('the invoice list order', () => {
  it.each<[string, 'numar' | 'data_emitere' | 'data_scadenta', 'asc' | 'desc', number[]]>([
    ['issue date, newest first, ties in the core order', 'data_emitere', 'desc', [1, 2, 3, 4, 5, 6, 7, 8]],
    ['issue date, oldest first, ties in the core order', 'data_emitere', 'asc', [8, 6, 7, 5, 4, 3, 1, 2]],
    ['number, ascending', 'numar', 'asc', [8, 7, 6, 5, 4, 2, 1, 3]],
    ['due date ascending: no due date first', 'data_scadenta', 'asc', [2, 5, 6, 7, 8, 3, 4, 1]],
    ['due date descending', 'data_scadenta', 'desc', [1, 4, 3, 2, 5, 6, 7, 8]],
  ])('%s', (_case, key, direction, expected) => {
    expect(ids(sortInvoices(list, { key, direction }))).toEqual(expected);
  });
});

describe('the proforma search', () => {
  const p = (seria: string, numar: number, partener: string | null) =>
    ({ seria, numar, partener_denumire: partener }) as Parameters<typeof filterProformas>[0][number];
  const list = [p('PF', 12, 'Alfa SRL'), p('AV', 3, null), p('PF', 120, 'Beta Trade')];

  it.each([
    ['', 3],
    ['pf12', 2],
    ['PF120', 1],
    ['av', 1],
    ['3', 1],
    ['beta', 1],
    ['gamma', 0],
  ])('%j keeps %i', (search, count) => {
    expect(filterProformas(list, search)).toHaveLength(count);
  });
});

describe('the receipt list', () => {
  const r = (serie: string, numar: number, platitor: string, status: string, mod: string, cui: string | null) =>
    ({ serie, numar, platitor, status, mod_plata: mod, cui_platitor: cui }) as Chitanta;
  const list = [
    r('CH', 3, 'Xenon SRL', 'activa', 'numerar', 'RO111'),
    r('BANCA', 7, 'Xenon SRL', 'anulata', 'OP', null),
    r('CH', 4, 'Yarrow SA', 'anulata', 'card', 'RO222'),
  ];

  it.each([
    [{}, 3],
    [{ search: 'xenon' }, 2],
    [{ search: 'ch-4' }, 1],
    [{ search: 'ro222' }, 1],
    [{ status: 'anulata' as const, search: 'xenon' }, 1],
    [{ mode: 'OP' }, 1],
    [{ status: 'activa' as const, mode: 'card' }, 0],
  ])('%j keeps %i', (filters, count) => {
    expect(filterReceipts(list, { ...noReceiptFilters(), ...filters })).toHaveLength(count);
  });
});

describe('date text', () => {
  it.each([
    ['2026-03-05', '2026-03-05'],
    ['  2026-03-05T10:22:00  ', '2026-03-05'],
    ['05.03.2026', '2026-03-05'],
    ['05/03/2026', '2026-03-05'],
    ['05.03/2026', '2026-03-05'],
    ['202603051022', '2026-03-05'],
    ['20260305', '2026-03-05'],
    ['5.3.2026', null],
    ['2026-3-05', null],
    ['1234567', null],
    ['martie 2026', null],
    ['   ', null],
    ['', null],
    [null, null],
  ])('%j gives %j', (text, expected) => {
    expect(normalizeDateText(text)).toBe(expected);
  });
});

describe('date filter', () => {
  const rows = [
    { id: 1, data_factura: '2026-03-01', data_creare: '202603101200' },
    { id: 2, data_factura: null, data_creare: '202603051200' },
    { id: 3, data_factura: '05.03.2026', data_creare: null },
    { id: 4, data_factura: 'fara data', data_creare: 'nici aici' },
    { id: 5, data_factura: '2026-03-09', data_creare: null },
  ];
  it.each([
    ['', '', [1, 2, 3, 4, 5]],
    ['2026-03-05', '2026-03-05', [2, 3]],
    ['2026-03-02', '', [2, 3, 5]],
    ['', '2026-03-05', [1, 2, 3]],
    ['2026-03-10', '2026-03-31', []],
  ])('from %j to %j keeps %j', (from, to, ids) => {
    expect(filterByDate(rows, from, to).map((r) => r.id)).toEqual(ids);
  });
});

describe('the invoices of the messages', () => {
  it('ties a report to the invoice carrying its upload index; the later invoice wins a shared index', () => {
    const map = invoicesByIndex([
      invoice({ id: 1, seria: 'FCT', numar: 1, index_incarcare: '5001' }),
      invoice({ id: 2, seria: '', numar: 2, index_incarcare: '5002' }),
      invoice({ id: 3, seria: 'B', numar: 3, index_incarcare: '5002' }),
      invoice({ id: 4, index_incarcare: '' }),
    ]);
    expect([...map.entries()]).toEqual([
      ['5001', { id: 1, seria: 'FCT', numar: 1 }],
      ['5002', { id: 3, seria: 'B', numar: 3 }],
    ]);
  });
});
