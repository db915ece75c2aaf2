import { describe, expect, it } from 'vitest';
import type { Serie } from '../../api/types';
import { invoice } from '../../test/fixtures';
import { invoiceFlags, receiptCheck, receiptFormFor, receiptRequest, receiptSeriesLabel } from './detailRules';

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
    ['unpaid', { total: 100, suma_incasata: 0 }, { fullyPaid: false, remaining: 100 }],
    ['partly paid', { total: 100, suma_incasata: 40 }, { fullyPaid: false, remaining: 60 }],
    ['paid to within a cent', { total: 100, suma_incasata: 99.995 }, { fullyPaid: true }],
    ['overpaid', { total: 100, suma_incasata: 150 }, { fullyPaid: true, remaining: 0 }],
    ['a zero invoice is never paid', { total: 0, suma_incasata: 0 }, { fullyPaid: false, remaining: 0 }],
    ['a remainder free of binary noise', { total: 0.3, suma_incasata: 0.1 }, { remaining: 0.2 }],
  ])('%s', (_what, values, expected) => {
    expect(invoiceFlags(invoice(values))).toMatchObject(expected);
  });

  it.each([
    [null, false],
    ['eroare', false],
    ['nok', false],
    ['incarcata', true],
    ['depusa', true],
    ['validata', true],
    ['ok', true],
  ])('status %s locks: %s', (status, locked) => {
    expect(invoiceFlags(invoice({ status_depunere: status })).locked).toBe(locked);
  });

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
  it('proposes the unpaid remainder from the default series, for the invoice’s customer', () => {
    const inv = invoice({ seria: 'FCT', numar: 4, total: 100, partener_denumire: 'Beta SRL' });
    expect(receiptFormFor(inv, 60, [serie(1), serie(2, { implicita: true })], '2026-03-02')).toEqual({
      serie_id: 2,
      suma: '60',
      platitor: 'Beta SRL',
      cui_platitor: '',
      mod_plata: 'numerar',
      data_emitere: '2026-03-02',
      reprezentand: 'Plată factură FCT4',
    });
    // Nothing left to pay: the total; no default series: none chosen.
    const paid = receiptFormFor({ ...inv, partener_denumire: null }, 0, [serie(1)]);
    expect(paid).toMatchObject({ suma: '100', serie_id: null, platitor: '' });
  });

  it.each([
    [{ platitor: '  ' }, 'Plătitorul este obligatoriu.'],
    [{ suma: '' }, 'Suma trebuie să fie un număr pozitiv.'],
    [{ suma: '0' }, 'Suma trebuie să fie un număr pozitiv.'],
    [{ suma: '-5' }, 'Suma trebuie să fie un număr pozitiv.'],
    [{ suma: 'abc' }, 'Suma trebuie să fie un număr pozitiv.'],
    [{ serie_id: null }, 'Selectează o serie de chitanțe.'],
    [{ suma: '1000' }, null],
  ])('checks %j', (change, expected) => {
    const form = { ...receiptFormFor(invoice(), 121, [serie(1, { implicita: true })]), platitor: 'X', ...change };
    expect(receiptCheck(form)).toBe(expected);
  });

  it('sends the receipt with its whole amount allocated to the invoice, optional texts left out when empty', () => {
    const form = { ...receiptFormFor(invoice({ id: 9 }), 60, [serie(2, { implicita: true })]), serie_id: 2 };
    const data = receiptRequest(7, invoice({ id: 9, moneda: 'EUR' }), { ...form, suma: '60.5', reprezentand: '' });
    expect(data).toEqual({
      firma_id: 7,
      factura_id: 9,
      serie_id: 2,
      data_emitere: form.data_emitere,
      platitor: 'Client SRL',
      suma: 60.5,
      moneda: 'EUR',
      mod_plata: 'numerar',
      alocari: [{ factura_id: 9, suma_alocata: 60.5 }],
    });
  });

  it.each([
    [serie(1, { serie: 'CH', numar_curent: 4 }), 'CH (nr. 5)'],
    [serie(1, { serie: 'CH', numar_start: 100, implicita: true }), 'CH (nr. 100) - Implicită'],
  ])('series label %#', (s, label) => expect(receiptSeriesLabel(s)).toBe(label));
});
