import { describe, expect, it } from 'vitest';
import type { Invoice, Serie } from '../../api/types';
import { invoice, receipt } from '../../test/fixtures';
import {
  deleteInvoiceQuestion,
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
  type ListFilters,
} from './listRules';

describe('filters', () => {
  it.each<[Partial<ListFilters>, boolean]>([
    [{}, false],
    [{ search: 'fct12' }, true],
    [{ status: 'noua' }, true],
    [{ from: '28.02' }, true],
    [{ to: '2025-01-15' }, true],
  ])('%j is a change from the initial filters: %j', (set, changed) => {
    expect(filtersChanged({ ...initialFilters, ...set })).toBe(changed);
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
    [100, 99.99, 'partly', 0.01],
    [0.01, 0, 'unpaid', 0.01],
    [0.01, 0.01, 'fully', 0],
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
    // Its reversal mirrors its amounts: neither edited nor paid any more.
    ['already reversed', { stornata: 1 }, false, ['Vizualizare', 'Generare XML', '| Anulare', 'Șterge']],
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
