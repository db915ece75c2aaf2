import { describe, expect, it } from 'vitest';
import { company, receipt as receiptFixture } from '../test/fixtures';
import { buildReceiptPdf, receiptFileName } from './receiptPdf';
import { textsOf } from './testing';

const receipt = receiptFixture({
  id: 1,
  numar: 15,
  data_emitere: '2024-12-30',
});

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

  it.each(['', 'x'])('never takes a year from a missing or unreadable date (%j)', (data_emitere) => {
    expect(receiptFileName({ ...receipt, data_emitere })).toBe('Chitanta_CH-15.pdf');
  });

  it('a cancelled receipt says so across the page and names the day it was cancelled; a valid one does not', () => {
    const cancelled = buildReceiptPdf(
      { ...receipt, status: 'anulata', data_anulare: '2025-01-05 10:20:30' },
      company(),
    );
    expect(cancelled.watermark).toMatchObject({ text: 'ANULATĂ' });
    expect(textsOf((cancelled.content as unknown[])[0])).toEqual(['ANULATĂ la 05.01.2025']);
    const valid = buildReceiptPdf(receipt, company());
    expect(valid.watermark).toBeUndefined();
    expect(JSON.stringify(valid.content)).not.toContain('ANULAT');
  });
});
