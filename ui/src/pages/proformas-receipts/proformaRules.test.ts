import { describe, expect, it } from 'vitest';
import type { Serie } from '../../api/types';
import {
  checkConversion,
  checkProformaForm,
  chooseConversionSeries,
  emptyProformaForm,
  emptyProformaLine,
  formLineAmounts,
  formTotals,
  linesToSend,
  openConversion,
  proposeNumber,
  type ProformaForm,
} from './proformaRules';

const serie = (id: number, text: string, numar_curent: number, numar_start: number, implicita = false): Serie => ({
  id,
  firma_id: 1,
  serie: text,
  numar_curent,
  numar_start,
  implicita,
  created_at: null,
});

describe('the number a series proposes', () => {
  it.each([
    ['a used series: one above the highest number', 7, 1, 8],
    ['a used series ignores its start number', 5, 100, 6],
    ['an unused series starts at its start number', 0, 100, 100],
    ['an unused series with start 1', 0, 1, 1],
    ['a start of 0 or below still gives 1', 0, 0, 1],
    ['a negative start gives 1', 0, -4, 1],
  ])('%s', (_, numarCurent, numarStart, expected) => {
    expect(proposeNumber(serie(1, 'PF', numarCurent, numarStart))).toBe(expected);
  });
});

describe('the conversion panel', () => {
  const fct = serie(1, 'FCT', 41, 1, true);
  const exp = serie(2, 'EXP', 0, 500);
  const series = [exp, fct];

  it('opens on the default invoice series with its next number, or on nothing without one', () => {
    expect(openConversion(series)).toEqual({ serieId: 1, numar: '42' });
    expect(openConversion([exp])).toEqual({ serieId: null, numar: '' });
    expect(openConversion([])).toEqual({ serieId: null, numar: '' });
  });

  it('proposes the next number of every series chosen afterwards; the empty choice keeps the number', () => {
    let choice = openConversion(series);
    choice = chooseConversionSeries(choice, series, 2);
    expect(choice).toEqual({ serieId: 2, numar: '500' });
    choice = chooseConversionSeries(choice, series, 1);
    expect(choice).toEqual({ serieId: 1, numar: '42' });
    expect(chooseConversionSeries({ serieId: 1, numar: '77' }, series, null)).toEqual({ serieId: null, numar: '77' });
  });

  it.each([
    [{ serieId: null, numar: '42' }, 'Selectează o serie de facturi.'],
    [{ serieId: 9, numar: '42' }, 'Selectează o serie de facturi.'],
    [{ serieId: 1, numar: '' }, 'Numărul facturii trebuie să fie un număr pozitiv.'],
    [{ serieId: 1, numar: '0' }, 'Numărul facturii trebuie să fie un număr pozitiv.'],
    [{ serieId: 1, numar: '-3' }, 'Numărul facturii trebuie să fie un număr pozitiv.'],
    [{ serieId: 1, numar: '4.5' }, 'Numărul facturii trebuie să fie un număr pozitiv.'],
  ])('refuses %j with its message', (choice, message) => {
    expect(checkConversion(choice, series)).toEqual({ error: message });
  });

  it('passes a chosen series and a positive number on as the series text and a number', () => {
    expect(checkConversion({ serieId: 2, numar: '501' }, series)).toEqual({ serie: exp, numar: 501 });
  });
});

describe('saving a proforma', () => {
  const pf = serie(3, 'PF', 0, 1);
  const filled = (change: Partial<ProformaForm>): ProformaForm => ({
    ...emptyProformaForm(new Date(2025, 2, 15)),
    serieId: 3,
    numar: '1',
    lines: [{ ...emptyProformaLine(), denumire: 'Consultanță' }],
    ...change,
  });

  it.each([
    ['no series chosen', { serieId: null }, [pf], 'Selectează o serie de proformă.'],
    ['a series that is no longer listed', {}, [], 'Selectează o serie de proformă.'],
    ['an empty number', { numar: '' }, [pf], 'Numărul proformei trebuie să fie un număr pozitiv.'],
    ['a zero number', { numar: '0' }, [pf], 'Numărul proformei trebuie să fie un număr pozitiv.'],
    ['no issue date', { dataEmitere: '' }, [pf], 'Data emiterii este obligatorie.'],
    [
      'only blank names',
      { lines: [{ ...emptyProformaLine(), denumire: '   ' }] },
      [pf],
      'Adaugă cel puțin o linie cu denumire.',
    ],
    ['a complete form', {}, [pf], null],
    ['no client, on purpose', { partnerSearch: '', partenerId: null }, [pf], null],
    [
      'a client typed and never picked',
      { partnerSearch: 'Beta', partenerId: null },
      [pf],
      'Clientul „Beta” nu a fost ales din listă. Alegeți clientul din lista de sugestii sau „Fără client”.',
    ],
    ['a client picked', { partnerSearch: 'Beta SRL', partenerId: 4 }, [pf], null],
    [
      'an issue date half typed',
      { dataEmitere: '17.12' },
      [pf],
      '„Data emiterii”: „17.12” nu este o dată. Scrieți ziua ca zz.ll.aaaa.',
    ],
    [
      'a price that is not a number',
      { lines: [{ ...emptyProformaLine(), denumire: 'A', cantitate: '2,5', pret_unitar: '99,99 lei' }] },
      [pf],
      '„Preț unitar linia 1”: „99,99 lei” nu este un număr. Scrieți de exemplu 1.250,50.',
    ],
    [
      'a quantity with four decimals',
      { lines: [{ ...emptyProformaLine(), denumire: 'A', cantitate: '1,0005' }] },
      [pf],
      '„Cantitate linia 1” acceptă cel mult 3 zecimale.',
    ],
    [
      'Romanian numbers',
      { lines: [{ ...emptyProformaLine(), denumire: 'A', cantitate: '2,5', pret_unitar: '1.250,50' }] },
      [pf],
      null,
    ],
  ])('%s', (_, change, series, message) => {
    expect(checkProformaForm(filled(change), series)).toBe(message);
  });

  it('starts a new form on the day it is reset', () => {
    expect(emptyProformaForm(new Date(2025, 11, 31, 23, 59)).dataEmitere).toBe('2025-12-31');
    expect(emptyProformaForm(new Date(2026, 0, 1, 0, 1)).dataEmitere).toBe('2026-01-01');
  });

  it('sends named lines only, quantity 1 for an empty quantity, 0 as typed, and "0" VAT for a non-payer', () => {
    const lines = [
      { denumire: '  Consultanță ', um: '', cantitate: '', pret_unitar: '150', cota_tva: '19' },
      { denumire: '', um: 'ore', cantitate: '3', pret_unitar: '10', cota_tva: '21' },
      { denumire: 'Cablu', um: 'm', cantitate: '2,125', pret_unitar: '', cota_tva: 'E' },
      { denumire: 'Transport', um: 'km', cantitate: '0', pret_unitar: '1,5', cota_tva: '9' },
    ];
    expect(linesToSend(lines, true)).toEqual([
      { denumire: 'Consultanță', um: 'Bucată', cantitate: 1, pret_unitar: 150, cota_tva: '19' },
      { denumire: 'Cablu', um: 'm', cantitate: 2.125, pret_unitar: 0, cota_tva: 'E' },
      { denumire: 'Transport', um: 'km', cantitate: 0, pret_unitar: 1.5, cota_tva: '9' },
    ]);
    expect(linesToSend(lines, false).map((l) => l.cota_tva)).toEqual(['0', '0', '0']);
    // What the form shows for each named line is what it sends.
    expect(lines.filter((l) => l.denumire.trim() !== '').map((l) => formLineAmounts(l, true).value)).toEqual([
      150, 0, 0,
    ]);
  });
});

describe('the amounts the form shows', () => {
  it.each([
    ['21', 21],
    ['11', 11],
    ['9', 9],
    ['AE', 0],
    ['24', 0],
  ])('a line at %s carries %s of VAT on 100', (code, vat) => {
    const line = { ...emptyProformaLine(), cantitate: '2.5', pret_unitar: '40', cota_tva: code };
    expect(formLineAmounts(line, true)).toEqual({ value: 100, vat });
    expect(formLineAmounts(line, false).vat).toBe(0);
  });

  it('rounds lines and totals to the cent as the core stores them', () => {
    const line = (cantitate: string, pret_unitar: string, cota_tva: string) => ({
      ...emptyProformaLine(),
      cantitate,
      pret_unitar,
      cota_tva,
    });
    // 1 x 10.116 is 10.12, whose VAT 2.1252 gives 2.13 (not the 2.12 of the unrounded value); 5.55 at 9 % is 0.4995.
    expect(formLineAmounts(line('1', '10,116', '21'), true)).toEqual({ value: 10.12, vat: 2.13 });
    expect(formLineAmounts(line('1', '5,55', '9'), true)).toEqual({ value: 5.55, vat: 0.5 });
    const lines = [line('3', '33,333', '19'), line('2,5', '187,3456', '21'), line('7', '12,347', '9')];
    expect(formTotals(lines, true)).toEqual({ base: 654.79, vat: 125.14, total: 779.93 });
    expect(formTotals([line('3', '0,1', '21')], false)).toEqual({ base: 0.3, vat: 0, total: 0.3 });
  });
});
