import { describe, expect, it } from 'vitest';
import type { Serie } from '../../api/types';
import {
  checkReceiptForm,
  emptyReceiptForm,
  receiptCreateData,
  receiptNumberLabel,
  receiptSeriesLabel,
  type ReceiptForm,
} from './receiptRules';

const serie = (id: number, text: string, numar_curent: number, numar_start: number, implicita: boolean): Serie => ({
  id,
  firma_id: 1,
  serie: text,
  numar_curent,
  numar_start,
  implicita,
  created_at: null,
});

describe('the payment form', () => {
  const series = [serie(1, 'CH', 4, 1, false), serie(2, 'CJ', 0, 100, true)];

  it('is reset to the default series and the date of the reset itself', () => {
    const evening = emptyReceiptForm(series, new Date(2025, 2, 15, 23, 58));
    const morning = emptyReceiptForm(series, new Date(2025, 2, 16, 8, 0));
    expect(evening).toMatchObject({ serieId: 2, dataEmitere: '2025-03-15', moneda: 'RON', modPlata: 'numerar' });
    expect(morning.dataEmitere).toBe('2025-03-16');
    expect(emptyReceiptForm([series[0]!]).serieId).toBeNull();
  });

  it('offers each series with its next number', () => {
    expect(series.map(receiptSeriesLabel)).toEqual(['CH (următorul: 5)', 'CJ (următorul: 100) - Implicită']);
  });

  const form = (change: Partial<ReceiptForm>): ReceiptForm => ({
    ...emptyReceiptForm([]),
    platitor: 'Xenon SRL',
    suma: '100',
    serieId: 1,
    ...change,
  });

  it.each([
    ['a blank payer', { platitor: '  ' }, true, 'Plătitorul este obligatoriu.'],
    ['no amount', { suma: '' }, true, 'Suma trebuie să fie un număr pozitiv.'],
    ['a zero amount', { suma: '0' }, true, 'Suma trebuie să fie un număr pozitiv.'],
    [
      'cash without a series',
      { serieId: null },
      true,
      'Selectează o serie de chitanțe sau alege plata prin bancă (transfer/OP).',
    ],
    ['a bank transfer needs no series', { serieId: null, modPlata: 'transfer' }, true, null],
    ['an edit needs no series', { serieId: null }, false, null],
  ])('%s', (_, change, isNew, message) => {
    expect(checkReceiptForm(form(change), isNew, 'Suma trebuie să fie un număr pozitiv.')).toBe(message);
  });

  it('sends a bank payment without the series chosen before the mode changed, and leaves empty texts out', () => {
    const data = receiptCreateData(7, form({ modPlata: 'OP', serieId: 1, numarDocument: '55' }), undefined);
    expect(data).toEqual({
      firma_id: 7,
      serie_id: undefined,
      data_emitere: data.data_emitere,
      platitor: 'Xenon SRL',
      suma: 100,
      moneda: 'RON',
      mod_plata: 'OP',
      cui_platitor: undefined,
      reprezentand: undefined,
      numar_document: '55',
      data_document: undefined,
      alocari: undefined,
    });
    expect(receiptCreateData(7, form({}), undefined).serie_id).toBe(1);
  });
});

describe('the receipt list', () => {
  it('names a bank payment by its number alone', () => {
    expect(receiptNumberLabel({ serie: 'BANCA', numar: 7 })).toBe('BANCA #7');
    expect(receiptNumberLabel({ serie: 'CH', numar: 3 })).toBe('CH-3');
  });
});
