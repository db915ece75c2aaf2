import { describe, expect, it } from 'vitest';
import type { FacturaNeplatita } from '../../api/types';
import {
  afterManualChange,
  allocatedTotal,
  allocationRows,
  allocationsToSend,
  checkRow,
  reprezentandOf,
  shownRows,
  spreadAmount,
  typeRowAmount,
  unpaidQuery,
  type PayerScope,
} from './allocation';

const unpaid = (
  id: number,
  partner: [number, string, string | null] | null,
  rest: number,
  moneda = 'RON',
): FacturaNeplatita => ({
  id,
  seria: 'FCT',
  numar: id,
  data_emitere: `2025-01-0${id}`,
  partener_id: partner ? partner[0] : null,
  partener_denumire: partner ? partner[1] : null,
  cui_partener: partner ? partner[2] : null,
  total: rest,
  moneda,
  suma_incasata: 0,
  rest_de_plata: rest,
});

const X: [number, string, string | null] = [1, 'Xenon SRL', 'RO111'];
const Y: [number, string, string | null] = [2, 'Yarrow SA', 'RO222'];

// Oldest first, as the core lists them: A (X, 100), B (Y, 50), C (X, 200), D (no partner, 30).
const rows = () => allocationRows([unpaid(1, X, 100), unpaid(2, Y, 50), unpaid(3, X, 200), unpaid(4, null, 30)]);
const amounts = (list: ReturnType<typeof rows>) => list.map((r) => r.suma);

describe('spreading a payment', () => {
  it.each([
    ['a partial last row', 'Xenon SRL', '', '250', ['100,00', '', '150,00', '']],
    ['an exact fit', 'Xenon SRL', '', '300', ['100,00', '', '200,00', '']],
    ['more than all remainders: the rest stays unallocated', 'Xenon SRL', '', '1000', ['100,00', '', '200,00', '']],
    ['less than the oldest remainder', 'xenon  srl', '', '40.5', ['40,50', '', '', '']],
    ['a typed CUI decides, whatever the name', 'anything', 'RO222', '70', ['', '50,00', '', '']],
    ['a CUI without "RO" and with spaces', 'anything', ' 222 ', '70', ['', '50,00', '', '']],
    ['the other customer', 'Yarrow SA', '', '30', ['', '30,00', '', '']],
    ['a part of the name matches nothing', 'Xenon', '', '30', ['', '', '', '']],
  ])('oldest first over the shown rows only: %s', (_, payer, cui, amount, expected) => {
    const spread = spreadAmount(rows(), amount, payer, cui);
    expect(amounts(spread.rows)).toEqual(expected);
    expect(spread.rows.map((r) => r.checked)).toEqual(expected.map((s) => s !== ''));
  });

  it('never touches or sends an invoice of another customer, even one older than the payer’s', () => {
    const spread = spreadAmount(rows(), '250', 'Xenon SRL', '');
    expect(shownRows(spread.rows, 'Xenon SRL', '').map((r) => r.facturaId)).toEqual([1, 3]);
    expect(allocationsToSend(spread.rows, 'Xenon SRL', '')).toEqual([
      { factura_id: 1, suma_alocata: 100 },
      { factura_id: 3, suma_alocata: 150 },
    ]);
    expect(allocatedTotal(spread.rows, 'Xenon SRL', '')).toBe(250);
  });

  it('with the payer blank, takes the customer of the oldest invoice and spreads over that customer alone', () => {
    const spread = spreadAmount(rows(), '120', '', '');
    expect(spread.payer).toBe('Xenon SRL');
    expect(spread.payerCui).toBe('RO111');
    expect(amounts(spread.rows)).toEqual(['100,00', '', '20,00', '']);
  });

  it('a customer without CUI leaves the typed CUI field as it was', () => {
    const list = allocationRows([unpaid(1, [5, 'Fără Cod', null], 10)]);
    expect(spreadAmount(list, '5', '', '').payerCui).toBe('');
  });

  it.each(['', '0', '-5', 'abc'])('%j changes nothing', (text) => {
    const start = checkRow(rows(), 1, true);
    expect(spreadAmount(start, text, 'Xenon SRL', '').rows).toEqual(start);
  });

  it('a smaller amount after a larger one clears the rows it no longer reaches', () => {
    const first = spreadAmount(rows(), '250', 'Xenon SRL', '').rows;
    expect(amounts(spreadAmount(first, '60', 'Xenon SRL', '').rows)).toEqual(['60,00', '', '', '']);
  });

  it('rows without a partner and every row while the payer is blank are never shown', () => {
    expect(shownRows(rows(), '', '')).toEqual([]);
    expect(shownRows(rows(), '-', '').map((r) => r.facturaId)).toEqual([]);
    expect(shownRows(rows(), 'SRL', '').map((r) => r.facturaId)).toEqual([]);
  });

  it('adds cents exactly: 0.1 + 0.2 spread and summed is 0.30', () => {
    const list = allocationRows([unpaid(1, X, 0.1), unpaid(2, X, 0.2)]);
    const spread = spreadAmount(list, '0.3', 'Xenon SRL', '');
    expect(amounts(spread.rows)).toEqual(['0,10', '0,20']);
    expect(allocatedTotal(spread.rows, 'Xenon SRL', '')).toBe(0.3);
  });
});

describe('who and what currency take part', () => {
  // "Client Unu SRL" (RO1234567) beside "Mega Client Unu SRL" (RO12345678), whose names and CUIs contain the first's.
  const unu: [number, string, string | null] = [1, 'Client Unu SRL', 'RO1234567'];
  const mega: [number, string, string | null] = [2, 'Mega Client Unu SRL', 'RO12345678'];
  const list = () =>
    allocationRows([unpaid(1, mega, 100), unpaid(2, unu, 100), unpaid(3, unu, 100, 'EUR'), unpaid(4, mega, 50)]);
  const ids = (payer: string, cui: string, scope: PayerScope) =>
    shownRows(list(), payer, cui, scope).map((r) => r.facturaId);

  it.each<[string, string, string, PayerScope, number[]]>([
    ['picked from the list: by identity', 'Client Unu SRL', 'RO1234567', { moneda: 'RON', partnerId: 1 }, [2]],
    ['picked, paying in EUR', 'Client Unu SRL', 'RO1234567', { moneda: 'EUR', partnerId: 1 }, [3]],
    ['a typed CUI: whole, without "RO" and spaces', '', '', { moneda: 'RON' }, []],
    ['a typed CUI: whole', 'x', '1234 567', { moneda: 'RON' }, [2]],
    ['a typed CUI of the longer one', 'x', 'ro 12345678', { moneda: 'RON' }, [1, 4]],
    ['a typed name: whole, case and diacritics ignored', 'CLIENT ÚNU  srl', '', { moneda: 'RON' }, [2]],
    ['a typed name with Romanian letters', 'Mega Cliént Unu SRL', '', { moneda: 'RON' }, [1, 4]],
  ])('%s', (_, payer, cui, scope, expected) => {
    expect(ids(payer, cui, scope)).toEqual(expected);
  });

  it('spreads 80 EUR over the EUR invoice alone and says what it paid', () => {
    const spread = spreadAmount(list(), '80', 'Client Unu SRL', 'RO1234567', { moneda: 'EUR', partnerId: 1 });
    expect(amounts(spread.rows)).toEqual(['', '', '80,00', '']);
    const scope = { moneda: 'EUR', partnerId: 1 };
    expect(allocationsToSend(spread.rows, 'Client Unu SRL', 'RO1234567', scope)).toEqual([
      { factura_id: 3, suma_alocata: 80 },
    ]);
    expect(reprezentandOf(spread.rows, 'Client Unu SRL', 'RO1234567', scope)).toBe('Contravaloare fact. FCT-3');
  });

  it('a blank payer takes the oldest customer in the payment’s currency', () => {
    const spread = spreadAmount(list(), '700', '', '', { moneda: 'EUR' });
    expect(spread).toMatchObject({ payer: 'Client Unu SRL', payerCui: 'RO1234567', partnerId: 1 });
    expect(amounts(spread.rows)).toEqual(['', '', '100,00', '']);
  });

  it('ticks left on rows of another currency are neither counted nor sent', () => {
    const ticked = checkRow(list(), 2, true);
    const eur = { moneda: 'EUR', partnerId: 1 };
    expect(allocatedTotal(ticked, 'Client Unu SRL', '', eur)).toBe(0);
    expect(allocationsToSend(ticked, 'Client Unu SRL', '', eur)).toBeUndefined();
  });
});

describe('the unpaid list read again while the form is open', () => {
  it('keeps what was allocated to the invoices still unpaid, with their new remainders; the others come and go', () => {
    const open = typeRowAmount(checkRow(rows(), 1, true), 3, '40');
    const again = allocationRows([unpaid(3, X, 150), unpaid(4, null, 30), unpaid(5, X, 70)], open);
    expect(again.map((r) => [r.facturaId, r.rest, r.suma, r.checked])).toEqual([
      [3, 150, '40', true],
      [4, 30, '', false],
      [5, 70, '', false],
    ]);
  });
});

describe('changing the allocation by hand', () => {
  it('ticking allocates the whole remainder and names the invoice; the amount follows the sum', () => {
    const list = allocationRows([unpaid(1, X, 119.99), unpaid(2, X, 20)]);
    const ticked = checkRow(list, 1, true);
    expect(ticked[0]).toMatchObject({ suma: '119,99', checked: true });
    expect(afterManualChange(ticked, 'Xenon SRL', '', '5')).toEqual({
      amount: '119,99',
      reprezentand: 'Contravaloare fact. FCT-1',
    });
    const both = typeRowAmount(ticked, 2, '7.5');
    expect(afterManualChange(both, 'Xenon SRL', '', '5')).toEqual({
      amount: '127,49',
      reprezentand: 'Contravaloare fact. FCT-1, fact. FCT-2',
    });
  });

  it('typing 0 unticks; with nothing allocated the amount stays and the note empties', () => {
    const list = typeRowAmount(checkRow(allocationRows([unpaid(1, X, 50)]), 1, true), 1, '0');
    expect(list[0]?.checked).toBe(false);
    expect(afterManualChange(list, 'Xenon SRL', '', '80')).toEqual({ amount: '80', reprezentand: '' });
    expect(allocationsToSend(list, 'Xenon SRL', '')).toBeUndefined();
  });

  it('unticking clears the amount', () => {
    const list = checkRow(checkRow(allocationRows([unpaid(1, X, 50)]), 1, true), 1, false);
    expect(list[0]).toMatchObject({ suma: '', checked: false });
  });
});

describe('what the form asks the core for', () => {
  // The payer's rows as rowShown takes them: the partner picked, else the whole CUI, else the whole name; in the
  // payment's currency; the oldest while no payer is named.
  it.each([
    ['no payer yet', '', '', { moneda: 'RON' }, { moneda: 'RON', limit: 100 }],
    ['no payer, a CUI typed alone', ' ', 'RO111', { moneda: 'RON' }, { moneda: 'RON', limit: 100 }],
    [
      'a partner picked',
      'Client Unu SRL',
      'RO111',
      { moneda: 'EUR', partnerId: 4 },
      { partener_id: 4, moneda: 'EUR', limit: 1000 },
    ],
    [
      'a CUI typed',
      'Client',
      'ro 111',
      { moneda: 'RON', partnerId: null },
      { cui_partener: 'ro 111', moneda: 'RON', limit: 1000 },
    ],
    [
      'a CUI of spaces and "RO" alone',
      'Ion Popescu',
      ' RO ',
      { moneda: 'RON' },
      { denumire_partener: 'Ion Popescu', moneda: 'RON', limit: 1000 },
    ],
    ['a name typed', 'Ion Popescu', '', {}, { denumire_partener: 'Ion Popescu', limit: 1000 }],
  ] as const)('%s', (_case, payer, cui, scope, expected) => {
    expect(unpaidQuery(payer, cui, scope as PayerScope)).toEqual(expected);
  });
});
