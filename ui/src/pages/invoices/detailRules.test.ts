import { describe, expect, it } from 'vitest';
import type { Serie } from '../../api/types';
import { invoice } from '../../test/fixtures';
import { invoiceFlags, receiptCheck, receiptFormFor, receiptSeriesLabel } from './detailRules';

const serie = (id: number, overrides: Partial<Serie> = {}): Serie => ({
  id,
  firma_id: 7,
  serie: `CH${id}`,
  numar_curent: 0,
  numar_start: 1,
  implicita: false,
  created_at: null,
  ...overrides,
});

describe('invoice flags', () => {
  it.each([
    ['no XML', { xml_path: null }, false],
    ['XML, never uploaded', { xml_path: '/x.xml' }, true],
    ['uploaded', { xml_path: '/x.xml', index_incarcare: '5', status_depunere: 'incarcata' }, false],
    ['refused', { xml_path: '/x.xml', index_incarcare: '5', status_depunere: 'eroare' }, true],
    ['refused on check', { xml_path: '/x.xml', index_incarcare: '5', execution_status: 'nok' }, true],
  ])('upload possible: %s', (_what, values, possible) => {
    expect(invoiceFlags(invoice(values)).uploadPossible).toBe(possible);
  });
});

describe('receipt form', () => {
  it.each([
    [{ platitor: '  ' }, 'Plătitorul este obligatoriu.'],
    [{ suma: '' }, 'Suma trebuie să fie un număr pozitiv.'],
    [{ suma: '0' }, 'Suma trebuie să fie un număr pozitiv.'],
    [{ suma: '-5' }, 'Suma trebuie să fie un număr pozitiv.'],
    [{ suma: 'abc' }, '„Sumă”: „abc” nu este un număr. Scrieți de exemplu 1.250,50.'],
    [{ suma: '1,5 lei' }, '„Sumă”: „1,5 lei” nu este un număr. Scrieți de exemplu 1.250,50.'],
    [{ suma: '12,5', data_emitere: '' }, 'Completați câmpul „Data emitere”.'],
    [{ serie_id: null }, 'Selectează o serie de chitanțe.'],
    [{ serie_id: null, platitor: '' }, 'Plătitorul este obligatoriu.'],
    [{ suma: '1000' }, null],
  ])('checks %j', (change, expected) => {
    const form = { ...receiptFormFor(invoice(), [serie(1, { implicita: true })]), platitor: 'X', ...change };
    expect(receiptCheck(form)).toBe(expected);
  });

  it.each([
    [serie(1, { serie: 'CH', numar_curent: 4 }), 'CH (nr. 5)'],
    [serie(1, { serie: 'CH', numar_start: 100, implicita: true }), 'CH (nr. 100) - Implicită'],
  ])('series label %#', (s, label) => expect(receiptSeriesLabel(s)).toBe(label));
});
