// The core passes the database engine's refusals on in the engine's English ("Database error: UNIQUE constraint
// failed: facturi.firma_id, facturi.seria, facturi.numar"). A user reads first what happened, in Romanian; the
// engine's words follow as the technical detail, for whoever has to look into it.

const PREFIX = 'Database error: ';

// A repeated value, by the first column the engine names: what already exists.
const DUPLICATES: ReadonlyArray<[string, string]> = [
  ['facturi.', 'Seria și numărul sunt deja folosite de o altă factură a firmei.'],
  ['proforme.', 'Seria și numărul sunt deja folosite de o altă proformă a firmei.'],
  ['firme.cui', 'Există deja o firmă cu acest CUI.'],
  ['cote_tva.', 'Firma are deja o cotă TVA cu acest cod.'],
  ['unitati_masura.', 'Există deja o unitate de măsură cu acest cod.'],
];

export const DUPLICATE_SENTENCE = 'Înregistrarea nu a fost salvată: una cu aceleași date există deja.';
export const STILL_LINKED_SENTENCE =
  'Operația nu a fost făcută: înregistrarea este legată de altele (documente, clienți, serii sau cote TVA).';
export const NOT_FOUND_SENTENCE = 'Înregistrarea nu a fost găsită; poate a fost ștearsă între timp.';
export const BUSY_SENTENCE = 'Baza de date este folosită de o altă operație; încercați din nou peste câteva clipe.';
export const DATABASE_SENTENCE = 'Operația nu a putut fi făcută în baza de date.';

function sentenceFor(engine: string): string {
  if (engine.startsWith('UNIQUE constraint failed')) {
    const columns = engine.slice(engine.indexOf(':') + 1).trim();
    return DUPLICATES.find(([column]) => columns.startsWith(column))?.[1] ?? DUPLICATE_SENTENCE;
  }
  if (engine.startsWith('FOREIGN KEY constraint failed')) return STILL_LINKED_SENTENCE;
  if (engine.startsWith('Query returned no rows')) return NOT_FOUND_SENTENCE;
  if (engine.startsWith('database is locked') || engine.startsWith('database table is locked')) return BUSY_SENTENCE;
  return DATABASE_SENTENCE;
}

/** A database refusal as the user reads it: a Romanian sentence, then the core's text; any other text unchanged. */
export function databaseErrorText(text: string): string {
  if (!text.startsWith(PREFIX)) return text;
  return `${sentenceFor(text.slice(PREFIX.length))} (detaliu tehnic: ${text})`;
}
