// The errors of the exchange with the tax authority as the e-invoicing screens show them. The core words most of
// them in Romanian; the rest carry the program's technical words ("HTTP error: ...", "ZIP error: Not a zip
// archive", an upload's "Upload failed (503 Service Unavailable): <html>..."), which a user reads after a Romanian
// sentence that says what happened, never instead of it.

// The kinds of the core's errors, each with what it means for the user.
const KINDS: ReadonlyArray<readonly [string, string]> = [
  ['Auth error: ', 'Autorizarea ANAF a firmei nu poate fi folosită.'],
  ['HTTP error: ', 'Legătura cu ANAF a eșuat; încercați din nou mai târziu.'],
  ['ZIP error: ', 'Arhiva primită de la ANAF nu poate fi citită.'],
  ['IO error: ', 'Fișierul nu a putut fi citit sau scris.'],
  ['Database error: ', 'Datele nu au putut fi citite sau salvate.'],
];

// Whole texts of the core that name a state of the company or of a message, in English.
const WHOLE: Readonly<Record<string, string>> = {
  'No auth token found': 'Firma nu este autorizată la ANAF: deschideți ecranul Autorizare și autorizați firma.',
  'No auth token found. Please authenticate first.':
    'Firma nu este autorizată la ANAF: deschideți ecranul Autorizare și autorizați firma.',
  'XML not generated yet': 'XML-ul facturii nu a fost generat încă.',
  'Invalid download ID': 'Mesajul are un id de descărcare care nu poate fi folosit.',
  'No download ID available': 'Mesajul nu are un id de descărcare.',
  'No download ID available for this invoice': 'Mesajul nu are un id de descărcare.',
};

const UPLOAD_REFUSED = /^Upload failed \(((\d{3})[^)]*)\): ?([\s\S]*)$/;
const DETAIL_CHARS = 300;
const ROMANIAN = /[ăâîșțşţĂÂÎȘȚŞŢ]|^(ANAF|Serviciul) /;

/** What a page or answer says, without its markup, on one line and shortened. */
function answerWords(text: string): string {
  const words = text
    .replace(/<(script|style)[\s\S]*?<\/\1>/gi, ' ')
    .replace(/<[^>]*>/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  return words.length > DETAIL_CHARS ? `${words.slice(0, DETAIL_CHARS)}…` : words;
}

function technical(text: string): string | null {
  const upload = UPLOAD_REFUSED.exec(text);
  if (upload) {
    const [, status = '', code = '', body = ''] = upload;
    const words = answerWords(body);
    const detail = words === '' ? '' : ` Răspuns ANAF: ${words}`;
    // A refused token is told as the core tells it everywhere else, so the screens offer the authorization screen.
    if (code === '401' || code === '403') return `ANAF a refuzat tokenul de acces (${status}).${detail}`;
    return `ANAF a refuzat încărcarea facturii (${status}); încercați din nou mai târziu.${detail}`;
  }
  if (WHOLE[text] !== undefined) return `${WHOLE[text]} (${text})`;
  for (const [prefix, sentence] of KINDS) {
    if (!text.startsWith(prefix)) continue;
    const rest = text.slice(prefix.length);
    if (WHOLE[rest] !== undefined) return `${WHOLE[rest]} (${text})`;
    // Already a Romanian sentence of the core's (a refused token, a failed service): the kind adds nothing.
    if (ROMANIAN.test(rest)) return rest;
    return `${sentence} Detalii: ${text}`;
  }
  return null;
}

/**
 * An error of the exchange as a screen shows it: a Romanian sentence first and the technical text after it. The
 * screen's own prefix ("Eroare upload: ") stays in front; a text that is Romanian already is left as it is.
 */
export function anafErrorText(text: string): string {
  // The technical part begins the text or follows a screen's prefix.
  const starts = [0];
  for (let at = text.indexOf(': '); at !== -1; at = text.indexOf(': ', at + 1)) starts.push(at + 2);
  for (const start of starts) {
    const shown = technical(text.slice(start));
    if (shown !== null) return text.slice(0, start) + shown;
  }
  return text;
}
