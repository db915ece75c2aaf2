import { describe, expect, it } from 'vitest';
import type { AnafMessage } from '../../api/types';
import { invoice } from '../../test/fixtures';
import { errorReports, reportErrorLines, reportFields, reportName } from './errorRules';

const msg = (fields: Partial<AnafMessage>) => ({ id: 1, tip: 'ERORI FACTURA', rezolvata: 0, ...fields }) as AnafMessage;

describe('error reports', () => {
  it('lists exactly "ERORI FACTURA", unresolved first, newest first within each group', () => {
    const list = [
      msg({ id: 1, rezolvata: 1 }),
      msg({ id: 2 }),
      msg({ id: 3, tip: 'FACTURA TRIMISA' }),
      msg({ id: 4, tip: 'ERORI FACTURA PARTIALE' }),
      msg({ id: 5, rezolvata: 1 }),
      msg({ id: 6 }),
    ];
    expect(errorReports(list).map((m) => m.id)).toEqual([2, 6, 1, 5]);
  });

  it.each([
    [{ id_factura: '9001', id_solicitare: '5001' }, '9001'],
    [{ id_factura: null, id_solicitare: '5001' }, '5001'],
    [{ id: 17, id_factura: null, id_solicitare: null }, '#17'],
  ])('a report without a linked invoice is named by %j', (fields, name) => {
    expect(reportName(msg(fields))).toBe(name);
  });

  it('shows only the fields that have a value, the value as a plain number', () => {
    expect(
      reportFields(msg({ id_solicitare: '5001', valoare: 1210.5, cui_emitent: '', data_creare: '202603011200' })),
    ).toEqual([
      ['ID solicitare', '5001'],
      ['Valoare', '1210.5'],
      ['Tip', 'ERORI FACTURA'],
      ['Data creare', '01.03.2026 12:00'],
    ]);
  });
});

describe('a report read as lines', () => {
  it.each<[string, string, string[]]>([
    [
      'every finding in order, whatever the namespace',
      '<header xmlns="mfp:x"><Error errorMessage=" E: a "/><Error errorMessage="E: b &amp; c"/></header>',
      ['E: a', 'E: b & c'],
    ],
    ['a report without findings', '<header xmlns="mfp:x"/>', []],
    ['text that is not XML', 'Eroare neașteptată', []],
  ])('%s', (_, report, lines) => {
    expect(reportErrorLines(report)).toEqual(lines);
  });
});
