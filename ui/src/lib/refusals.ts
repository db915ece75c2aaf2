import { errorText } from '../api/invoke';

// The core passes the database's refusals through in its own words ("Database error: UNIQUE constraint failed: ...").
// Where a screen knows what such a refusal means for what the user just did, it says so in Romanian instead; every
// other error is shown as the core gave it, except a file's reader's English words, which follow a Romanian sentence.

const UNIQUE = 'UNIQUE constraint failed';
const STILL_USED = 'FOREIGN KEY constraint failed';
// The file readers' words for a file that is not UTF-8 text: the user reads what happened in Romanian first.
const NOT_UTF8 = 'stream did not contain valid UTF-8';
export const NOT_UTF8_SENTENCE =
  'Fișierul nu este text UTF-8 (a fost salvat cu altă codificare); salvați-l cu codificarea UTF-8 și încercați din nou.';

export interface RefusalSentences {
  /** The record would repeat one that exists (a series and number already used). */
  duplicate?: string;
  /** The record is still used by others and cannot go. */
  stillUsed?: string;
}

export function refusalText(reason: unknown, sentences: RefusalSentences = {}): string {
  const text = errorText(reason);
  if (text.includes(NOT_UTF8)) return `${NOT_UTF8_SENTENCE} (detaliu tehnic: ${text})`;
  if (sentences.duplicate !== undefined && text.includes(UNIQUE)) return sentences.duplicate;
  if (sentences.stillUsed !== undefined && text.includes(STILL_USED)) return sentences.stillUsed;
  return text;
}

/** A series and number that another document of the company already has. */
export function numberUsedSentence(document: 'factură' | 'proformă', seria: string, numar: number | string): string {
  return `Seria ${seria} cu numărul ${numar} este deja folosită de o altă ${document}. Alegeți alt număr.`;
}

// The records that others still name when the database refuses to delete them, as the screens say it.
export const INVOICE_STILL_USED = 'Factura nu poate fi ștearsă: o proformă sau o factură de stornare o folosește.';
export const COMPANY_STILL_USED =
  'Firma nu poate fi ștearsă cât timp are clienți, articole, documente, serii, cote TVA sau mesaje ANAF.';
export const IMPORT_NUMBER_USED =
  'Fișierul conține o factură cu o serie și un număr pe care firma le are deja. Nimic nu a fost importat.';
