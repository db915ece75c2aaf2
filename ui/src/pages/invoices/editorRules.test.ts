import { describe, expect, it } from 'vitest';
import type { Serie } from '../../api/types';
import {
  clientRefusal,
  createRequest,
  ibanHint,
  newInvoiceLine,
  numberOf,
  preselectedSeries,
  proposedNumber,
  saveCheck,
  updateRequest,
  type EditorHeader,
  type EditorLine,
} from './editorRules';

function serie(id: number, text: string, overrides: Partial<Serie> = {}): Serie {
  return {
    id,
    firma_id: 7,
    serie: text,
    numar_curent: 0,
    numar_start: 1,
    implicita: false,
    created_at: null,
    ...overrides,
  };
}

const header: EditorHeader = {
  partener_id: 3,
  seria: 'FCT',
  numar: 12,
  data_emitere: '2026-03-01',
  data_scadenta: '2026-03-31',
  moneda: 'RON',
  mod_plata: 'transfer',
  observatii: 'Comanda 7',
};

const line = (overrides: Partial<EditorLine>): EditorLine => ({ ...newInvoiceLine(), ...overrides });

describe('number proposal', () => {
  it.each([
    [0, 0, 1],
    [0, 1, 1],
    [0, 50, 50],
    [7, 1, 8],
    [7, 50, 8],
  ])('counter %i, start %i → %i', (numar_curent, numar_start, expected) => {
    expect(proposedNumber({ numar_curent, numar_start })).toBe(expected);
  });
});

describe('series preselection', () => {
  const list = [serie(1, 'A'), serie(2, 'B', { implicita: true }), serie(3, 'C')];
  it.each([
    ['the chosen one', list, 3, 3],
    ['the default when none is chosen', list, null, 2],
    ['the default when the chosen one is gone', list, 9, 2],
    ['the first without a default', [serie(1, 'A'), serie(3, 'C')], null, 1],
    ['none without series', [], 1, null],
  ])('%s', (_what, series, selected, expected) => {
    expect(preselectedSeries(series, selected)?.id ?? null).toBe(expected);
  });
});

describe('local checks', () => {
  it.each([
    [{ seria: '', numar: 5 }, [line({ denumire: 'A' })], 'Serie și număr sunt obligatorii.'],
    [{ seria: 'FCT', numar: 0 }, [line({ denumire: 'A' })], 'Serie și număr sunt obligatorii.'],
    [{ seria: 'FCT', numar: 5 }, [], 'Adaugă cel puțin o linie pe factură.'],
    [{ seria: 'FCT', numar: 5 }, [line({ denumire: '   ' })], 'Adaugă cel puțin o linie pe factură.'],
    [{ seria: 'FCT', numar: 5 }, [line({ denumire: '   ' }), line({ denumire: 'A' })], null],
    [
      { seria: 'FCT', numar: 5 },
      [line({ denumire: 'A', cantitate: '2,5', pret_unitar: '99,99' }), line({ denumire: 'B', cantitate: 'doi' })],
      '„Cantitate linia 2”: „doi” nu este un număr. Scrieți de exemplu 1.250,50.',
    ],
    [
      { seria: 'FCT', numar: 5 },
      [line({ denumire: 'A', pret_unitar: '' })],
      'Completați câmpul „Preț unitar linia 1”.',
    ],
    [
      { seria: 'FCT', numar: 5 },
      [line({ denumire: 'A', cantitate: '1,2345' })],
      '„Cantitate linia 1” acceptă cel mult 3 zecimale.',
    ],
    [{ seria: 'FCT', numar: 5 }, [line({ denumire: 'A', pret_unitar: '2,675' })], null],
    [{ seria: 'FCT', numar: 5, data_emitere: '' }, [line({ denumire: 'A' })], 'Completați câmpul „Data emitere”.'],
    [
      { seria: 'FCT', numar: 5, data_emitere: '2026-12-17', data_scadenta: '31.02.2027' },
      [line({ denumire: 'A' })],
      '„Data scadenței”: „31.02.2027” nu este o dată. Scrieți ziua ca zz.ll.aaaa.',
    ],
    [{ seria: 'FCT', numar: 5, data_emitere: '2026-12-17', data_scadenta: '' }, [line({ denumire: 'A' })], null],
  ])('%j with %j', (h, lines, expected) => expect(saveCheck(h, lines)).toBe(expected));

  it.each([
    ['', null, 'O factură nu poate fi emisă fără client. Alegeți clientul facturii.'],
    ['  ', null, 'O factură nu poate fi emisă fără client. Alegeți clientul facturii.'],
    ['', 3, null],
    ['Beta', 3, null],
    ['Bet', null, 'Clientul „Bet” nu a fost ales din listă. Alegeți clientul din lista de sugestii.'],
  ])('a client search of %j with partner %j: %j', (search, id, expected) =>
    expect(clientRefusal(search, id)).toBe(expected),
  );
});

describe('request records', () => {
  const lines = [
    line({
      denumire: ' Consultanță ',
      um: 'ore',
      um_ubl: 'HUR',
      cantitate: '1,125',
      pret_unitar: '200',
      cota_tva: '9',
    }),
    line({ denumire: '  ' }),
    line({ denumire: 'Carte', cantitate: 'abc', pret_unitar: '', cota_tva: 'E' }),
  ];

  it('a new invoice sends the keys in order, only named lines, names as typed, unreadable numbers as 0', () => {
    const data = createRequest(7, header, lines, true);
    expect(Object.keys(data)).toEqual([
      'firma_id',
      'partener_id',
      'seria',
      'numar',
      'data_emitere',
      'data_scadenta',
      'moneda',
      'mod_plata',
      'observatii',
      'linii',
    ]);
    expect(data.linii).toEqual([
      { denumire: ' Consultanță ', um: 'ore', um_ubl: 'HUR', cantitate: 1.125, pret_unitar: 200, cota_tva: '9' },
      { denumire: 'Carte', um: 'Bucată', um_ubl: 'H87', cantitate: 0, pret_unitar: 0, cota_tva: 'E' },
    ]);
  });

  it('leaves out an absent partner, an empty due date and empty notes', () => {
    const data = createRequest(7, { ...header, partener_id: null, data_scadenta: '', observatii: '' }, lines, true);
    expect(Object.keys(data)).toEqual(['firma_id', 'seria', 'numar', 'data_emitere', 'moneda', 'mod_plata', 'linii']);
  });

  it('a company that is not a VAT payer sends every line at "0"', () => {
    expect(createRequest(7, header, lines, false).linii.map((l) => l.cota_tva)).toEqual(['0', '0']);
  });

  it.each([
    ['stored, then emptied: sent as ""', { data_scadenta: '2026-03-31', observatii: 'Comanda 7' }, ''],
    ['never stored: left out', { data_scadenta: null, observatii: null }, undefined],
    ['stored as an empty text: left out', { data_scadenta: '', observatii: '' }, undefined],
  ])('an emptied due date and notes while editing, %s', (_what, stored, expected) => {
    const data = updateRequest({ ...header, data_scadenta: '', observatii: '' }, lines, true, stored);
    expect(data.data_scadenta).toBe(expected);
    expect(data.observatii).toBe(expected);
    expect('firma_id' in data).toBe(false);
  });
});

describe('small rules', () => {
  it.each([
    ['2', 2],
    ['1,005', 1.005],
    ['2,5', 2.5],
    ['1.250,50', 1250.5],
    ['1.005', 0],
    ['', 0],
    ['x', 0],
  ])('numberOf(%j) = %s', (text, n) => expect(numberOf(text)).toBe(n));

  it.each([
    ['transfer', null, 'Firma nu are IBAN configurat. Adaugă IBAN din Setări pentru plată prin transfer bancar.'],
    ['OP', '', 'Firma nu are IBAN configurat. Adaugă IBAN din Setări pentru plată prin ordin de plată.'],
    ['numerar', null, ''],
    ['transfer', 'RO49AAAA1B31007593840000', ''],
  ])('IBAN hint for %s with IBAN %j', (mode, iban, hint) => expect(ibanHint(mode, iban)).toBe(hint));
});
