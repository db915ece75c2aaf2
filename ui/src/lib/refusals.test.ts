import { describe, expect, it } from 'vitest';
import {
  COMPANY_STILL_USED,
  IMPORT_NUMBER_USED,
  INVOICE_STILL_USED,
  numberUsedSentence,
  refusalText,
  type RefusalSentences,
} from './refusals';

const sentences = { duplicate: 'Numărul este deja folosit.', stillUsed: 'Înregistrarea este încă folosită.' };

describe('database refusals in Romanian', () => {
  it.each([
    ['Database error: UNIQUE constraint failed: facturi.firma_id, facturi.seria, facturi.numar', sentences.duplicate],
    ['Database error: FOREIGN KEY constraint failed', sentences.stillUsed],
    [
      'Database error: database is locked',
      'Baza de date este folosită de o altă operație; încercați din nou peste câteva clipe. ' +
        '(detaliu tehnic: Database error: database is locked)',
    ],
    [
      'IO error: stream did not contain valid UTF-8',
      'Fișierul nu este text UTF-8 (a fost salvat cu altă codificare); salvați-l cu codificarea UTF-8 și încercați ' +
        'din nou. (detaliu tehnic: IO error: stream did not contain valid UTF-8)',
    ],
  ])('%j reads %j', (message, text) => {
    expect(refusalText(new Error(message), sentences)).toBe(text);
  });

  it('says what happened in general words where the screen names no sentence for it', () => {
    expect(refusalText(new Error('Database error: FOREIGN KEY constraint failed'), { duplicate: 'x' })).toBe(
      'Operația nu a fost făcută: înregistrarea este legată de altele (documente, clienți, serii sau cote TVA). ' +
        '(detaliu tehnic: Database error: FOREIGN KEY constraint failed)',
    );
  });

  // What each screen is refused with by the core, as the core words it, and what the user reads after the prefix.
  it.each<[string, string, RefusalSentences, string]>([
    [
      'a proforma moved onto a number another proforma has',
      'Database error: UNIQUE constraint failed: proforme.firma_id, proforme.seria, proforme.numar',
      { duplicate: numberUsedSentence('proformă', 'PF', 3) },
      'Seria PF cu numărul 3 este deja folosită de o altă proformă. Alegeți alt număr.',
    ],
    [
      'a proforma turned into an invoice numbered as an existing one',
      'Database error: UNIQUE constraint failed: facturi.firma_id, facturi.seria, facturi.numar',
      { duplicate: numberUsedSentence('factură', 'FCT', 4) },
      'Seria FCT cu numărul 4 este deja folosită de o altă factură. Alegeți alt număr.',
    ],
    [
      'a company that still has data',
      'Database error: FOREIGN KEY constraint failed',
      { stillUsed: COMPANY_STILL_USED },
      COMPANY_STILL_USED,
    ],
    [
      'an invoice that a proforma or a storno names',
      'Database error: FOREIGN KEY constraint failed',
      { stillUsed: INVOICE_STILL_USED },
      INVOICE_STILL_USED,
    ],
    [
      'an import whose invoice number the company has',
      'Database error: UNIQUE constraint failed: facturi.firma_id, facturi.seria, facturi.numar',
      { duplicate: IMPORT_NUMBER_USED },
      IMPORT_NUMBER_USED,
    ],
    [
      'an import that fails otherwise keeps its own text',
      'IO error: No such file or directory',
      { duplicate: IMPORT_NUMBER_USED },
      'IO error: No such file or directory',
    ],
    [
      'a used-record sentence is not given for a duplicate',
      'Database error: UNIQUE constraint failed: cote_tva.firma_id, cote_tva.cod',
      { stillUsed: COMPANY_STILL_USED },
      'Firma are deja o cotă TVA cu acest cod. ' +
        '(detaliu tehnic: Database error: UNIQUE constraint failed: cote_tva.firma_id, cote_tva.cod)',
    ],
  ])('%s', (_case, core, given, shown) => {
    // The bridge rejects with an Error; the command layer with the plain text. Both read the same.
    expect(refusalText(new Error(core), given)).toBe(shown);
    expect(refusalText(core, given)).toBe(shown);
  });
});
