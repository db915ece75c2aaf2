import { useEffect } from 'react';
import { useAppStore } from '../shell/store';
import { anafErrorText } from './anafErrors';

// The tax authority refuses a token that has expired or was revoked (401, 403). The core says so in its errors
// ("Auth error: ANAF a refuzat tokenul de acces ...", with the sentence that sends the user to renew the
// authorization); an upload gives its refusal back as its answer ("Upload failed (401 Unauthorized): ..."), to which
// the screens add that sentence.

export const RENEW_AUTHORIZATION =
  'Autorizarea trebuie reînnoită: deschideți ecranul Autorizare și autorizați din nou firma.';

const TOKEN_REFUSED = 'ANAF a refuzat tokenul de acces';
// At the start of the text or after a screen's prefix, never inside the tax authority's own words.
const UPLOAD_TOKEN_REFUSED = /(^|: )Upload failed \((401|403) /;

/** True for a text that reports a refused token, wherever a screen's prefix puts it. */
export function isTokenRefusal(text: string): boolean {
  return text.includes(TOKEN_REFUSED) || UPLOAD_TOKEN_REFUSED.test(text);
}

/**
 * An upload the service refused with an error status ("Upload failed (401 Unauthorized): ..."): a failure of the
 * exchange, shown as an error. Its verdict on a file it read ("Răspuns ANAF: ...") is an answer like any other.
 */
export function isUploadRefusal(message: string): boolean {
  return message.startsWith('Upload failed (');
}

/**
 * A refused upload's text as a screen shows it: what happened in Romanian, the answer after it, and for a refused
 * token the way out.
 */
export function uploadRefusalText(text: string): string {
  const shown = anafErrorText(text);
  return UPLOAD_TOKEN_REFUSED.test(text) ? `${shown}\n${RENEW_AUTHORIZATION}` : shown;
}

/** Where the user renews the authorization of a company. */
export function authorizationAddress(firmaId: number | undefined): string {
  return firmaId === undefined ? '/autorizare' : `/autorizare?firma=${firmaId}`;
}

// The core's words for an exchange that failed as a whole (no answer, too many requests, a page instead of an
// answer, a failed service): the next request of a run would fail the same way.
const EXCHANGE_FAILURES = [
  'HTTP error: ',
  'ANAF a refuzat cererea: prea multe cereri',
  'ANAF a trimis o pagină web în locul răspunsului',
  'ANAF a trimis un răspuns gol',
  'Serviciul ANAF a răspuns cu o eroare',
  ' nu răspunde: ',
];

/** True for an error after which a run of requests to the tax authority stops: it would only repeat it. */
export function isExchangeFailure(text: string): boolean {
  return isTokenRefusal(text) || EXCHANGE_FAILURES.some((words) => text.includes(words));
}

/**
 * A screen that shows a refused token (`failed` and `text`) of a company remembers it for the company's
 * authorization screen, until the company is authorized or renewed again.
 */
export function useRememberTokenRefusal(failed: boolean, text: string, firmaId: number | undefined): void {
  const setTokenRefused = useAppStore((s) => s.setTokenRefused);
  const refused = failed && firmaId !== undefined && isTokenRefusal(text);
  useEffect(() => {
    if (refused && firmaId !== undefined) setTokenRefused(firmaId, true);
  }, [refused, firmaId, setTokenRefused]);
}
