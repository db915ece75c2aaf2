import { describe, expect, it } from 'vitest';
import { refusalText } from './refusals';

const sentences = { duplicate: 'Numărul este deja folosit.', stillUsed: 'Înregistrarea este încă folosită.' };

describe('database refusals in Romanian', () => {
  it.each([
    ['Database error: UNIQUE constraint failed: facturi.firma_id, facturi.seria, facturi.numar', sentences.duplicate],
    ['Database error: FOREIGN KEY constraint failed', sentences.stillUsed],
    ['Database error: database is locked', 'Database error: database is locked'],
  ])('%j reads %j', (message, text) => {
    expect(refusalText(new Error(message), sentences)).toBe(text);
  });

  it('keeps the core text where the screen names no sentence for it', () => {
    expect(refusalText(new Error('Database error: FOREIGN KEY constraint failed'), { duplicate: 'x' })).toBe(
      'Database error: FOREIGN KEY constraint failed',
    );
  });
});
