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

/** A refused upload's text as a screen shows it: the answer as it came, and for a refused token the way out. */
export function uploadRefusalText(text: string): string {
  return UPLOAD_TOKEN_REFUSED.test(text) ? `${text}\n${RENEW_AUTHORIZATION}` : text;
}

/** Where the user renews the authorization of a company. */
export function authorizationAddress(firmaId: number | undefined): string {
  return firmaId === undefined ? '/autorizare' : `/autorizare?firma=${firmaId}`;
}
