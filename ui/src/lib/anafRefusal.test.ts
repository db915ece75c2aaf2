import { describe, expect, it } from 'vitest';
import { isTokenRefusal, isUploadRefusal, RENEW_AUTHORIZATION, uploadRefusalText } from './anafRefusal';

describe("the tax authority's refusals", () => {
  // [what a screen shows, a refused token, an upload refused with an error status, the text with the way out]
  it.each<[string, boolean, boolean, string]>([
    [
      'Eroare: Auth error: ANAF a refuzat tokenul de acces (403 Forbidden). ' + RENEW_AUTHORIZATION,
      true,
      false,
      'Eroare: ANAF a refuzat tokenul de acces (403 Forbidden). ' + RENEW_AUTHORIZATION,
    ],
    [
      'Upload failed (401 Unauthorized): {"error":"Unauthorized"}',
      true,
      true,
      'ANAF a refuzat tokenul de acces (401 Unauthorized). Răspuns ANAF: {"error":"Unauthorized"}\n' +
        RENEW_AUTHORIZATION,
    ],
    [
      'Upload failed (429 Too Many Requests): ',
      false,
      true,
      'ANAF a refuzat încărcarea facturii (429 Too Many Requests); încercați din nou mai târziu.',
    ],
    [
      'Răspuns ANAF: <header ExecutionStatus="1"><Errors errorMessage="Upload failed (401 x)"/></header>',
      false,
      false,
      'Răspuns ANAF: <header ExecutionStatus="1"><Errors errorMessage="Upload failed (401 x)"/></header>',
    ],
    [
      'Eroare transmitere: Upload failed (403 Forbidden): ',
      true,
      false,
      'Eroare transmitere: ANAF a refuzat tokenul de acces (403 Forbidden).\n' + RENEW_AUTHORIZATION,
    ],
    [
      'Auth error: No auth token found',
      false,
      false,
      'Firma nu este autorizată la ANAF: deschideți ecranul Autorizare și autorizați firma. (Auth error: No auth token found)',
    ],
  ])('%s', (text, token, refused, shown) => {
    expect(isTokenRefusal(text)).toBe(token);
    expect(isUploadRefusal(text)).toBe(refused);
    expect(uploadRefusalText(text)).toBe(shown);
  });
});
