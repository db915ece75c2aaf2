import { describe, expect, it } from 'vitest';
import { company, receipt as receiptFixture } from '../test/fixtures';
import { buildReceiptBlock, generatedAt } from './receiptBlock';
import { textsOf } from './testing';

const base = receiptFixture({
  id: 1,
  factura_id: 2,
  numar: 15,
  data_emitere: '2024-12-30',
  platitor: 'Beta Trade SRL',
  cui_platitor: 'RO7654321',
  suma: 1234.56,
  reprezentand: 'Avans',
  factura_serie: 'FCT',
  factura_numar: 8,
});

const issuer = company({ adresa: 'Str. Mare 1', telefon: '0264000000' });
const now = new Date(2025, 2, 15, 14, 5);

describe('receipt block', () => {
  it('prints issuer, payer, the amount with its words, payment mode, purpose and invoice, in this order', () => {
    expect(textsOf(buildReceiptBlock(base, issuer, 515, now))).toEqual([
      'CHITANȚĂ',
      'Serie CH  Nr. 15  Data: 30.12.2024',
      'Emitent: Alfa Construct SRL',
      'CUI: RO12345678',
      'Adresa: Str. Mare 1',
      'Tel: 0264000000',
      'Am primit de la: Beta Trade SRL',
      'CUI plătitor: RO7654321',
      'Suma: 1.234,56 RON (o mie două sute treizeci și patru de lei și 56 bani)',
      'Mod plată: numerar',
      'Reprezentând: Avans',
      'Aferenta facturii: FCT-8',
      '',
      'Semnătură și ștampilă',
      'brindavel.ro',
      'Generată: 15.03.2025, 14:05',
    ]);
  });

  it('a receipt in another currency has no words; absent optional fields print no row', () => {
    const texts = textsOf(
      buildReceiptBlock(
        { ...base, moneda: 'EUR', cui_platitor: null, reprezentand: '', factura_serie: null, factura_numar: null },
        { denumire: 'Alfa', cui: '', adresa: null, telefon: null },
        515,
        now,
      ),
    );
    expect(texts).toContain('Suma: 1.234,56 EUR');
    expect(texts.some((t) => /^(CUI|Adresa|Tel|CUI plătitor|Reprezentând|Aferenta)/.test(t))).toBe(false);
  });

  it('a bank receipt shows its stored payment mode', () => {
    expect(textsOf(buildReceiptBlock({ ...base, serie: 'BANCA', mod_plata: 'OP' }, issuer))).toContain('Mod plată: OP');
  });

  it('writes the making time with two-digit parts', () => {
    expect(generatedAt(new Date(2025, 0, 5, 7, 3))).toBe('05.01.2025, 07:03');
  });
});
