import { describe, expect, it } from 'vitest';
import type { TableCell } from 'pdfmake/interfaces';
import type { Partner, Proforma, ProformaLine } from '../api/types';
import { company } from '../test/fixtures';
import { buildProformaPdf, proformaFileName } from './proformaPdf';
import { hasPdftotext, readBackPdf, textsOf } from './testing';

const proforma = (overrides: Partial<Proforma> = {}): Proforma => ({
  id: 1,
  firma_id: 7,
  partener_id: 3,
  seria: 'PF',
  numar: 12,
  data_emitere: '2024-12-30',
  data_scadenta: '2025-01-15',
  moneda: 'RON',
  observatii: null,
  total_fara_tva: 1212.5,
  total_tva: 234.625,
  total: 1447.125,
  factura_id: null,
  created_at: null,
  partener_denumire: 'Xenon Trade SRL',
  anulata: 0,
  data_anulare: null,
  ...overrides,
});

const line = (nr: number, overrides: Partial<ProformaLine> = {}): ProformaLine => ({
  id: nr,
  proforma_id: 1,
  nr_linie: nr,
  denumire: `Linia ${nr}`,
  um: 'BUC',
  um_ubl: 'H87',
  cantitate: 1,
  pret_unitar: 100,
  cota_tva: '21',
  valoare_linie: 100,
  valoare_tva: 21,
  ...overrides,
});

const partner = { id: 3, denumire: 'Xenon Trade SRL', cui: 'RO111', cod_inregistrare: 'J12/3/2020' } as Partner;

/** The lines table: the one table whose header starts with "Nr.". */
function linesTable(doc: ReturnType<typeof buildProformaPdf>): TableCell[][] {
  const found = (doc.content as unknown[]).find(
    (c) =>
      (c as { table?: { body: TableCell[][] } }).table?.body[0]?.[0] !== undefined &&
      textsOf((c as { table: { body: TableCell[][] } }).table.body[0]![0])[0] === 'Nr.',
  ) as { table: { body: TableCell[][] } };
  return found.table.body;
}

describe('the proforma document', () => {
  it('prints the lines, the stored totals and, in RON, the total in words', () => {
    const lines = [
      line(1, { denumire: 'Consultanță', cantitate: 2.125, valoare_linie: 212.5, valoare_tva: 44.625 }),
      line(2, { um: '', cantitate: 2.5, cota_tva: '7', valoare_linie: 250, valoare_tva: 0 }),
      line(3, { cota_tva: 'AE', valoare_tva: 0 }),
    ];
    const doc = buildProformaPdf(proforma(), lines, company({ adresa: 'Str. Lungă 1', localitate: 'Cluj' }), partner);
    const texts = textsOf(doc.content);
    expect(texts).toEqual(
      expect.arrayContaining([
        'FURNIZOR',
        'Alfa Construct SRL',
        'Str. Lungă 1, Cluj',
        'BENEFICIAR',
        'Xenon Trade SRL',
        'CUI: RO111',
        'FACTURA PROFORMA',
        'Seria PF  Nr. 12  din 30.12.2024',
        'Data scadentei: 15.01.2025',
        'Moneda: RON',
        'Total fără TVA:',
        '1.212,50 RON',
        '234,63 RON',
        'TOTAL DE PLATĂ:',
        '1.447,13 RON',
        'Adica: o mie patru sute patruzeci și șapte de lei și 13 bani',
      ]),
    );
    const body = linesTable(doc);
    expect(body[0]).toHaveLength(8);
    expect(body.slice(1).map((row) => textsOf(row))).toEqual([
      ['1', 'Consultanță', 'BUC', '2,125', '100,00', '212,50', '21%', '44,63'],
      ['2', 'Linia 2', 'BUC', '2,50', '100,00', '250,00', '7%', '0,00'],
      ['3', 'Linia 3', 'BUC', '1,00', '100,00', '100,00', 'Taxare inversa', '0,00'],
    ]);
    expect(texts).not.toContain('Observații:');
  });

  it('a company that pays no VAT gets six columns and the total alone; EUR has no words', () => {
    const doc = buildProformaPdf(
      proforma({ moneda: 'EUR', observatii: 'Avans 50%' }),
      [line(1)],
      company({ tip_tva: 'fara_tva' }),
      partner,
    );
    const texts = textsOf(doc.content);
    expect(linesTable(doc)[0]).toHaveLength(6);
    expect(texts).not.toContain('Total fără TVA:');
    expect(texts).toContain('TOTAL DE PLATĂ:');
    expect(texts).toContain('1.447,13 EUR');
    expect(texts.some((t) => t.startsWith('Adica:'))).toBe(false);
    expect(texts).toEqual(expect.arrayContaining(['Observații:', 'Avans 50%']));
  });

  it('names the customer from the proforma when no partner record is found, and nothing without a name', () => {
    const named = textsOf(buildProformaPdf(proforma(), [], company(), null).content);
    expect(named.slice(named.indexOf('BENEFICIAR'), named.indexOf('BENEFICIAR') + 2)).toEqual([
      'BENEFICIAR',
      'Xenon Trade SRL',
    ]);
    const nameless = textsOf(
      buildProformaPdf(proforma({ partener_id: null, partener_denumire: null }), [], company(), null).content,
    );
    expect(nameless).not.toContain('Xenon Trade SRL');
  });

  it('is offered under the issue date’s year', () => {
    expect(proformaFileName(proforma())).toBe('Proforma_PF-12_2024.pdf');
    expect(proformaFileName(proforma({ data_emitere: '' }))).toBe('Proforma_PF-12.pdf');
  });
});

describe.skipIf(!hasPdftotext)('cancelled proforma', () => {
  it('prints "ANULATĂ" with the day of the cancellation; a valid proforma prints no such mark', async () => {
    const read = (p: Proforma) => readBackPdf(buildProformaPdf(p, [line(1)], company(), partner));
    const cancelled = await read(proforma({ anulata: 1, data_anulare: '2025-01-05 23:40:00' }));
    expect(cancelled).toContain('ANULATĂ la 05.01.2025');
    expect(cancelled).toContain('FACTURA PROFORMA');
    // A cancellation whose time was lost still says so.
    expect(await read(proforma({ anulata: 1, data_anulare: null }))).toContain('ANULATĂ');
    expect(await read(proforma())).not.toContain('ANULAT');
  }, 60000);
});
