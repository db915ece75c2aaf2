import { describe, expect, it } from 'vitest';
import { errorText } from '../api/invoke';

describe('database refusals as a screen shows them', () => {
  it.each([
    [
      'Database error: UNIQUE constraint failed: facturi.firma_id, facturi.seria, facturi.numar',
      'Seria și numărul sunt deja folosite de o altă factură a firmei.',
    ],
    [
      'Database error: UNIQUE constraint failed: proforme.firma_id, proforme.seria, proforme.numar',
      'Seria și numărul sunt deja folosite de o altă proformă a firmei.',
    ],
    ['Database error: UNIQUE constraint failed: firme.cui', 'Există deja o firmă cu acest CUI.'],
    [
      'Database error: UNIQUE constraint failed: cote_tva.firma_id, cote_tva.cod',
      'Firma are deja o cotă TVA cu acest cod.',
    ],
    ['Database error: UNIQUE constraint failed: unitati_masura.cod', 'Există deja o unitate de măsură cu acest cod.'],
    [
      'Database error: UNIQUE constraint failed: auth_tokens.firma_id',
      'Înregistrarea nu a fost salvată: una cu aceleași date există deja.',
    ],
    [
      'Database error: FOREIGN KEY constraint failed',
      'Operația nu a fost făcută: înregistrarea este legată de altele (documente, clienți, serii sau cote TVA).',
    ],
    ['Database error: Query returned no rows', 'Înregistrarea nu a fost găsită; poate a fost ștearsă între timp.'],
    [
      'Database error: database is locked',
      'Baza de date este folosită de o altă operație; încercați din nou peste câteva clipe.',
    ],
    ['Database error: disk I/O error', 'Operația nu a putut fi făcută în baza de date.'],
  ])('%j: the Romanian sentence first, the core text after it', (core, sentence) => {
    expect(errorText(new Error(core))).toBe(`${sentence} (detaliu tehnic: ${core})`);
    // Shown twice (a screen that passes an already shown text on) it is not wrapped again.
    expect(errorText(errorText(core))).toBe(`${sentence} (detaliu tehnic: ${core})`);
  });

  it.each([
    'Clientul nu poate fi șters: are 3 facturi emise.',
    'HTTP error: connection refused',
    'Not found: Factura 9',
    'Eroare: Database error: x',
  ])('leaves every other text as the core wrote it: %j', (text) => {
    expect(errorText(new Error(text))).toBe(text);
  });
});
