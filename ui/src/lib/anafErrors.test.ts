import { describe, expect, it } from 'vitest';
import { anafErrorText } from './anafErrors';
import { isExchangeFailure } from './anafRefusal';

describe('errors of the exchange with the tax authority', () => {
  // [the core's text as a screen received it, what the screen shows]
  it.each<[string, string]>([
    [
      'Eroare: HTTP error: error sending request: Could not connect to server',
      'Eroare: Legătura cu ANAF a eșuat; încercați din nou mai târziu. Detalii: HTTP error: error sending request: ' +
        'Could not connect to server',
    ],
    [
      'Eroare: HTTP error: Serviciul ANAF a răspuns cu o eroare (502 Bad Gateway). Încercați din nou mai târziu.',
      'Eroare: Serviciul ANAF a răspuns cu o eroare (502 Bad Gateway). Încercați din nou mai târziu.',
    ],
    [
      'Eroare descărcare: ZIP error: Not a zip archive',
      'Eroare descărcare: Arhiva primită de la ANAF nu poate fi citită. Detalii: ZIP error: Not a zip archive',
    ],
    [
      'Eroare: Auth error: No auth token found',
      'Eroare: Firma nu este autorizată la ANAF: deschideți ecranul Autorizare și autorizați firma. ' +
        '(Auth error: No auth token found)',
    ],
    [
      'Auth error: ANAF a refuzat tokenul de acces (401 Unauthorized). Autorizarea trebuie reînnoită.',
      'ANAF a refuzat tokenul de acces (401 Unauthorized). Autorizarea trebuie reînnoită.',
    ],
    [
      'Eroare upload: Upload failed (503 Service Unavailable): <html><head><style>p{}</style></head>' +
        '<body><h1>Service   Unavailable</h1><p>Try later</p></body></html>',
      'Eroare upload: ANAF a refuzat încărcarea facturii (503 Service Unavailable); încercați din nou mai târziu. ' +
        'Răspuns ANAF: Service Unavailable Try later',
    ],
    [
      'Eroare la descărcarea detaliilor: No download ID available',
      'Eroare la descărcarea detaliilor: Mesajul nu are un id de descărcare. (No download ID available)',
    ],
    ['IO error: Permission denied', 'Fișierul nu a putut fi citit sau scris. Detalii: IO error: Permission denied'],
    // Romanian texts and the tax authority's verdicts stay as they came.
    [
      'Eroare: ANAF a refuzat lista de mesaje: Nu aveti drept de inrcarcare/vizualizare pentru CIF=1; nimic nu a ' +
        'fost salvat.',
      'Eroare: ANAF a refuzat lista de mesaje: Nu aveti drept de inrcarcare/vizualizare pentru CIF=1; nimic nu a ' +
        'fost salvat.',
    ],
    [
      'Răspuns ANAF: <header ExecutionStatus="1"><Errors errorMessage="x"/></header>',
      'Răspuns ANAF: <header ExecutionStatus="1"><Errors errorMessage="x"/></header>',
    ],
  ])('%s', (text, shown) => {
    expect(anafErrorText(text)).toBe(shown);
  });

  it('shortens a long page to its first words', () => {
    const shown = anafErrorText(`Upload failed (500 Internal Server Error): <p>${'a '.repeat(400)}</p>`);
    expect(shown.endsWith('…')).toBe(true);
    expect(shown.length).toBeLessThan(450);
  });

  it.each<[string, boolean]>([
    ['HTTP error: error sending request: refused', true],
    ['ANAF a refuzat cererea: prea multe cereri; încercați din nou peste 2 minute; nimic nu a fost salvat.', true],
    ['ANAF a trimis o pagină web în locul răspunsului (200 OK); nimic nu a fost salvat.', true],
    ['ANAF a trimis un răspuns gol (200 OK); nimic nu a fost salvat.', true],
    ['Serviciul ANAF nu răspunde: nu a trimis nimic timp de 30 de secunde. Încercați din nou mai târziu.', true],
    ['Auth error: ANAF a refuzat tokenul de acces (401 Unauthorized).', true],
    ['Invalid download ID', false],
    ['Arhiva primită de la ANAF nu poate fi despachetată: fișierul „x” depășește 64 MB.', false],
    ['IO error: No space left on device', false],
  ])('a run of requests stops after "%s": %s', (text, stops) => {
    expect(isExchangeFailure(text)).toBe(stops);
  });
});
