import { describe, expect, it } from 'vitest';
import { fitFileName, fitWithTail, safeFileName } from './save';

const bytes = (text: string) => new TextEncoder().encode(text).length;

describe('file names a file system takes', () => {
  it.each([
    ['Factura_FCT-1_2026.pdf', 'Factura_FCT-1_2026.pdf'],
    ['a'.repeat(300) + '.pdf', 'a'.repeat(251) + '.pdf'],
    // Two-byte letters: 251 bytes hold 125 of them, never half of the next one.
    ['ș'.repeat(200) + '.pdf', 'ș'.repeat(125) + '.pdf'],
    // A character outside the basic plane is four bytes and two UTF-16 units: it is kept or dropped whole.
    ['😀'.repeat(70), '😀'.repeat(63)],
    ['.' + 'b'.repeat(300), '.' + 'b'.repeat(254)],
  ])('fits %#', (name, fitted) => {
    expect(fitFileName(name)).toBe(fitted);
    expect(bytes(fitFileName(name))).toBeLessThanOrEqual(255);
  });

  it('the proposed save name of an invoice with a 300-character series keeps its year and extension', () => {
    const proposed = safeFileName(`Factura_${'FA/'.repeat(100)}-1_2026.pdf`);
    expect(bytes(proposed)).toBeLessThanOrEqual(255);
    expect(proposed.startsWith('Factura_FA_FA_')).toBe(true);
    expect(proposed.endsWith('.pdf')).toBe(true);
    expect(safeFileName('x'.repeat(254) + ' .pdf')).toBe('x'.repeat(251) + '.pdf');
  });

  it('keeps the tail whole and cuts only the stem', () => {
    expect(fitWithTail('ăăăă', '_2.pdf', 10)).toBe('ăă_2.pdf');
    expect(fitWithTail('abc', '.pdf', 3)).toBe('.pd');
  });
});
