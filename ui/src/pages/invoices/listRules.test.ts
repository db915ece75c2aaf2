import { describe, expect, it } from 'vitest';
import type { Invoice, Serie } from '../../api/types';
import { invoice, receipt } from '../../test/fixtures';
import {
  deleteInvoiceQuestion,
  filterInvoices,
  filtersChanged,
  initialFilters,
  initialSort,
  listQuery,
  menuEntries,
  nextSort,
  receiptCheck,
  receiptFormFor,
  receiptRequest,
  receiptSeriesLabel,
  rowFlags,
  sortInvoices,
  type ListFilters,
} from './listRules';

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

describe('filters', () => {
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
    expect(filtersChanged(filters)).toBe(Object.keys(set).length > 0);
  });

  it('asks the core only for bounds that name a day', () => {
    const filters = { ...initialFilters, from: '28.02', to: '2025-01-15' };
    expect(listQuery(filters, initialSort)).toEqual({
      sort: 'data_emitere',
      direction: 'desc',
      status: 'toate',
      pana_la: '2025-01-15',
    });
  });
});

describe('sorting', () => {
  it.each<[string, 'numar' | 'data_emitere' | 'data_scadenta', 'asc' | 'desc', number[]]>([
    ['issue date, newest first, ties in the core order', 'data_emitere', 'desc', [1, 2, 3, 4, 5, 6, 7, 8]],
    ['issue date, oldest first, ties in the core order', 'data_emitere', 'asc', [8, 6, 7, 5, 4, 3, 1, 2]],
    ['number, ascending', 'numar', 'asc', [8, 7, 6, 5, 4, 2, 1, 3]],
    ['due date ascending: no due date first', 'data_scadenta', 'asc', [2, 5, 6, 7, 8, 3, 4, 1]],
    ['due date descending', 'data_scadenta', 'desc', [1, 4, 3, 2, 5, 6, 7, 8]],
  ])('%s', (_case, key, direction, expected) => {
    expect(ids(sortInvoices(list, { key, direction }))).toEqual(expected);
  });

  it('flips the direction of the current key and starts another key descending', () => {
    expect(nextSort({ key: 'numar', direction: 'desc' }, 'numar')).toEqual({ key: 'numar', direction: 'asc' });
    expect(nextSort({ key: 'numar', direction: 'asc' }, 'numar')).toEqual({ key: 'numar', direction: 'desc' });
    expect(nextSort({ key: 'numar', direction: 'asc' }, 'data_scadenta')).toEqual({
      key: 'data_scadenta',
      direction: 'desc',
    });
  });
});

describe('paid state', () => {
  it.each([
    [100, 99.995, 'fully', 0],
    [100, 100, 'fully', 0],
    [100, 0.01, 'unpaid', 99.99],
    [100, 0.02, 'partly', 99.98],
    [121, 21.5, 'partly', 99.5],
    [0, 0, 'unpaid', 0],
  ])('total %s, received %s: %s, %s left', (total, suma_incasata, state, remaining) => {
    const flags = rowFlags(invoice({ total, suma_incasata }));
    expect(flags.fullyPaid ? 'fully' : flags.partlyPaid ? 'partly' : 'unpaid').toBe(state);
    expect(flags.remaining).toBe(remaining);
  });
});

describe('row menu', () => {
  const labels = (inv: Invoice, open = false) =>
    menuEntries(inv, open).map((e) => (e.separated ? `| ${e.label}` : e.label));
  const all = ['Vizualizare', 'Editare', 'Generare XML'];

  it.each<[string, Partial<Invoice>, boolean, string[]]>([
    ['a new invoice', {}, false, [...all, '| Emite chitanță', '| Anulare', 'Stornare', 'Șterge']],
    ['its receipt form open', {}, true, [...all, '| Anulează chitanță', '| Anulare', 'Stornare', 'Șterge']],
    [
      'with its XML',
      { xml_path: '/x.xml' },
      false,
      [...all, 'Validare XML', 'Upload ANAF', '| Emite chitanță', '| Anulare', 'Stornare', 'Șterge'],
    ],
    [
      'refused after upload',
      { xml_path: '/x.xml', index_incarcare: '501', status_depunere: 'eroare' },
      false,
      [
        ...all,
        'Validare XML',
        'Re-upload ANAF',
        'Verificare stare',
        '| Emite chitanță',
        '| Anulare',
        'Stornare',
        'Șterge',
      ],
    ],
    [
      'an upload that failed processing',
      { xml_path: '/x.xml', index_incarcare: '501', status_depunere: 'nok_other', execution_status: 'nok' },
      false,
      [
        ...all,
        'Validare XML',
        'Re-upload ANAF',
        'Verificare stare',
        '| Emite chitanță',
        '| Anulare',
        'Stornare',
        'Șterge',
      ],
    ],
    [
      'an index without an XML path',
      { index_incarcare: '501' },
      false,
      [...all, 'Verificare stare', '| Emite chitanță', '| Anulare', 'Stornare', 'Șterge'],
    ],
    ['paid off', { total: 100, suma_incasata: 100 }, false, [...all, '| Anulare', 'Stornare', 'Șterge']],
    ['cancelled', { anulata: 1 }, false, [...all, '| Emite chitanță', 'Stornare', 'Șterge']],
    ['already reversed', { stornata: 1 }, false, [...all, '| Emite chitanță', '| Anulare', 'Șterge']],
    [
      'a reversal invoice',
      { storno_ref_id: 3, total: -121 },
      false,
      ['Vizualizare', 'Generare XML', '| Anulare', 'Șterge'],
    ],
    ['uploaded', { status_depunere: 'incarcata', xml_path: '/x.xml', index_incarcare: '501' }, false, ['Vizualizare']],
    ['submitted', { status_depunere: 'depusa' }, false, ['Vizualizare']],
    ['validated', { status_depunere: 'validata' }, false, ['Vizualizare']],
    ['accepted', { status_depunere: 'ok', anulata: 1 }, false, ['Vizualizare']],
  ])('%s', (_case, set, open, expected) => {
    expect(labels(invoice(set), open)).toEqual(expected);
  });
});

describe('receipt from the list', () => {
  const series: Serie[] = [
    { id: 4, firma_id: 7, serie: 'CH', numar_curent: 0, numar_start: 5, implicita: false, created_at: null },
    { id: 6, firma_id: 7, serie: 'CHT', numar_curent: 41, numar_start: 1, implicita: true, created_at: null },
  ];

  it('proposes what is left to pay, from the default series, for the customer', () => {
    const inv = invoice({ id: 9, seria: 'FCT', numar: 12, total: 121, suma_incasata: 21.5, partener_denumire: 'Beta' });
    expect(receiptFormFor(inv, series, '2025-03-10')).toEqual({
      serie_id: 6,
      suma: '99,50',
      platitor: 'Beta',
      cui_platitor: '',
      mod_plata: 'numerar',
      data_emitere: '2025-03-10',
      reprezentand: 'Plată factură FCT12',
    });
    expect(receiptFormFor(invoice({ total: 121, partener_denumire: null }), [], '2025-03-10')).toMatchObject({
      serie_id: null,
      suma: '121,00',
      platitor: '',
    });
    expect(series.map(receiptSeriesLabel)).toEqual(['CH (următorul: 5)', 'CHT (următorul: 42) - Implicită']);
  });

  it.each([
    [{ platitor: '  ' }, 'Plătitorul este obligatoriu.'],
    [{ suma: '' }, 'Suma trebuie să fie un număr pozitiv.'],
    [{ suma: '0' }, 'Suma trebuie să fie un număr pozitiv.'],
    [{ suma: '-5' }, 'Suma trebuie să fie un număr pozitiv.'],
    [{ suma: 'abc' }, '„Sumă”: „abc” nu este un număr. Scrieți de exemplu 1.250,50.'],
    [{ suma: '1,5 lei' }, '„Sumă”: „1,5 lei” nu este un număr. Scrieți de exemplu 1.250,50.'],
    [{ suma: '12,5', data_emitere: '' }, 'Completați câmpul „Data emitere”.'],
    [{ serie_id: null }, 'Selectează o serie de chitanțe. Configurează una în Setări.'],
    [{ platitor: '', suma: '0', serie_id: null }, 'Plătitorul este obligatoriu.'],
    [{ suma: '5000' }, null],
  ])('checks %j: %s', (set, expected) => {
    const form = { ...receiptFormFor(invoice(), series, '2025-03-10'), ...set };
    expect(receiptCheck(form)).toBe(expected);
  });

  it('sends the keys in order, leaves out empty optional texts and allocates the whole amount', () => {
    const inv = invoice({ id: 9, moneda: 'EUR' });
    const form = { ...receiptFormFor(inv, series, '2025-03-10'), suma: '50.25', reprezentand: '' };
    const data = receiptRequest(7, inv, form);
    expect(Object.keys(data)).toEqual([
      'firma_id',
      'factura_id',
      'serie_id',
      'data_emitere',
      'platitor',
      'suma',
      'moneda',
      'mod_plata',
      'alocari',
    ]);
    expect(data).toMatchObject({ suma: 50.25, moneda: 'EUR', alocari: [{ factura_id: 9, suma_alocata: 50.25 }] });
    expect(Object.keys(receiptRequest(7, inv, { ...form, cui_platitor: 'RO1', reprezentand: 'x' }))).toContain(
      'cui_platitor',
    );
  });
});

describe('deletion question', () => {
  const plain = 'Ești sigur că vrei să ștergi această factură? Acțiunea este ireversibilă.';
  it.each([
    ['no receipt pays the invoice', [], plain],
    [
      'one receipt, named with its amount',
      [receipt({ serie: 'CH', numar: 1, suma: 1250.5 })],
      `${plain}\n\nChitanța CH-1 (1.250,50\u00a0RON) plătește această factură: după ștergere, plata ei nu mai este alocată facturii.`,
    ],
    [
      'several, each in its own currency; a bank receipt by its number',
      [receipt({ serie: 'CH', numar: 2, suma: 80, moneda: 'EUR' }), receipt({ serie: 'BANCA', numar: 7, suma: 10 })],
      `${plain}\n\nChitanțele CH-2 (80,00\u00a0EUR), BANCA #7 (10,00\u00a0RON) plătesc această factură: după ștergere, plățile lor nu mai sunt alocate facturii.`,
    ],
  ])('%s', (_what, paying, expected) => {
    expect(deleteInvoiceQuestion(paying)).toBe(expected);
  });
});
