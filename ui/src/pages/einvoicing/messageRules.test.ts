import { describe, expect, it } from 'vitest';
import {
  bulkResultText,
  exportBaseName,
  parseDays,
  safeFileName,
  uniqueEntryName,
  zipEntryBaseName,
} from './messageRules';

describe('days field', () => {
  it.each([
    ['30', 30],
    ['', 60],
    ['0', 60],
    ['12,9', 12],
    ['12.9', 12],
    ['-5', -5],
    ['1 000', 1000],
  ])('%j becomes %d', (entry, days) => {
    expect(parseDays(entry)).toEqual({ ok: true, value: days });
  });

  it.each([
    ['abc', '„Zile”: „abc” nu este un număr. Scrieți de exemplu 1.250,50.'],
    ['30 zile', '„Zile”: „30 zile” nu este un număr. Scrieți de exemplu 1.250,50.'],
  ])('%j is refused with its message', (entry, message) => {
    expect(parseDays(entry)).toEqual({ ok: false, message });
  });
});

describe('bulk download result', () => {
  it.each<[boolean, number, number, string | null, string]>([
    [false, 5, 0, null, 'Descărcare completă: 5 facturi descărcate.'],
    [false, 1, 0, null, 'Descărcare completă: 1 factură descărcată.'],
    [false, 20, 1, null, 'Descărcare completă: 20 de facturi descărcate, 1 eroare.'],
    [true, 2, 1, null, 'Descărcare oprită. 2 facturi descărcate, 1 eroare.'],
    [true, 1500, 0, null, 'Descărcare oprită. 1.500 de facturi descărcate, 0 erori.'],
    [
      false,
      0,
      1,
      'ANAF a refuzat cererea: prea multe cereri; încercați din nou peste 2 minute.',
      'Descărcare oprită: ANAF a refuzat cererea: prea multe cereri; încercați din nou peste 2 minute.\n' +
        '0 facturi descărcate, 1 eroare.',
    ],
  ])('stopped %j, %d ok, %d failed, reason %j', (stopped, ok, failed, reason, text) => {
    expect(bulkResultText(stopped, ok, failed, reason)).toBe(text);
  });
});

describe('export names', () => {
  it.each([
    ['2026-01-01', '2026-01-31', 'facturi-depuse-2026-01-01_2026-01-31'],
    ['', '2026-01-31', 'facturi-depuse-start_2026-01-31'],
    ['2026-01-01', '', 'facturi-depuse-2026-01-01_azi'],
    ['', '', 'facturi-depuse-start_azi'],
  ])('bounds %j to %j', (from, to, name) => {
    expect(exportBaseName(from, to)).toBe(name);
  });

  it.each([
    ['FCT/2026:1', 'FCT_2026_1'],
    ['a\\b*c?d"e<f>g|h', 'a_b_c_d_e_f_g_h'],
    ['  spaced  ', 'spaced'],
    ['   ', 'factura'],
  ])('safe name of %j', (text, safe) => {
    expect(safeFileName(text)).toBe(safe);
  });

  const row = {
    id: 42,
    numar_factura: null,
    id_factura: null,
    data_factura: null,
    data_creare: null,
    beneficiar: null,
  };
  it.each([
    [{}, '42'],
    [{ id_factura: '3001' }, '3001'],
    [{ numar_factura: 'F 7', id_factura: '3001', data_factura: '2026-03-01' }, 'F 7_2026-03-01'],
    [{ numar_factura: '', id_factura: '3001', data_creare: '202603011200' }, '3001_202603011200'],
    [{ numar_factura: 'F1', beneficiar: 'Beta / Gama: SRL' }, 'F1_Beta _ Gama_ SRL'],
  ])('archive entry of %j', (fields, name) => {
    expect(zipEntryBaseName({ ...row, ...fields })).toBe(name);
  });

  it('repeats of one entry name get _1, _2 in turn', () => {
    const used = new Set<string>();
    expect(['F1', 'F1', 'F1', 'F2'].map((b) => uniqueEntryName(b, used))).toEqual([
      'F1.pdf',
      'F1_1.pdf',
      'F1_2.pdf',
      'F2.pdf',
    ]);
  });

  it('long entry names are cut to a file name the system takes, the repeat counter kept', () => {
    const used = new Set<string>();
    const base = zipEntryBaseName({ ...row, numar_factura: 'F'.repeat(300), beneficiar: 'Ț'.repeat(300) });
    const [first, second] = [uniqueEntryName(base, used), uniqueEntryName(base, used)];
    for (const name of [first, second]) expect(new TextEncoder().encode(name).length).toBeLessThanOrEqual(255);
    expect(first).toBe('F'.repeat(251) + '.pdf');
    expect(second).toBe('F'.repeat(249) + '_1.pdf');
  });
});
