import { describe, expect, it } from 'vitest';
import type { Chitanta } from '../api/types';
import { company } from '../test/fixtures';
import { buildReceiptPdf, receiptFileName } from './receiptPdf';
import { textsOf } from './testing';

const receipt: Chitanta = {
  id: 1,
  firma_id: 7,
  factura_id: null,
  serie: 'CH',
  numar: 15,
  data_emitere: '2024-12-30',
  platitor: 'Xenon Trade SRL',
  cui_platitor: null,
  suma: 300,
  moneda: 'RON',
  mod_plata: 'numerar',
  reprezentand: null,
  numar_document: null,
  data_document: null,
  status: 'activa',
  motiv_anulare: null,
  data_anulare: null,
  created_at: null,
  factura_serie: null,
  factura_numar: null,
};

describe('the receipt page', () => {
  it('carries two identical copies, built apart, around a dashed cutting line', () => {
    const doc = buildReceiptPdf(receipt, company());
    const content = doc.content as unknown[];
    expect(content).toHaveLength(3);
    expect(content[0]).not.toBe(content[2]);
    expect(textsOf(content[0])).toEqual(textsOf(content[2]));
    expect(textsOf(content[0])).toContain('Suma: 300,00 RON (trei sute de lei)');
    expect(doc.pageMargins).toEqual([20, 80, 20, 20]);
  });

  it('is offered under the issue date’s year, after a hyphen', () => {
    expect(receiptFileName(receipt)).toBe('Chitanta_CH-15-2024.pdf');
  });
});
