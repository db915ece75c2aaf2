import { NEWSLETTER_URL } from '../config';

export const NEWSLETTER_EMPTY_EMAIL = 'Introduceți adresa de email.';
export const NEWSLETTER_SUCCESS = 'Te-ai abonat cu succes! Vei primi noutăți pe email.';
export const NEWSLETTER_REFUSED = 'Eroare la abonare. Încearcă din nou.';
export const NEWSLETTER_CONNECTION = 'Eroare de conexiune. Încearcă din nou.';

export interface SubscribeOutcome {
  ok: boolean;
  message: string;
}

/**
 * Subscribes an e-mail address (and optionally a company's tax id) with the maker's public API. The answer is
 * remote content: only a refusal's `message` text is used, and only as text.
 */
export async function subscribeNewsletter(email: string, cui: string): Promise<SubscribeOutcome> {
  const body: { email: string; cui?: string } = { email: email.trim() };
  const taxId = cui.trim();
  if (taxId !== '') body.cui = taxId;

  let response: Response;
  try {
    response = await fetch(NEWSLETTER_URL, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
      credentials: 'omit',
    });
  } catch {
    return { ok: false, message: NEWSLETTER_CONNECTION };
  }
  if (response.ok) return { ok: true, message: NEWSLETTER_SUCCESS };

  let message = NEWSLETTER_REFUSED;
  try {
    const answer: unknown = await response.json();
    if (answer !== null && typeof answer === 'object' && !Array.isArray(answer)) {
      const text = (answer as { message?: unknown }).message;
      if (typeof text === 'string' && text !== '') message = text;
    }
  } catch {
    // No body, or not JSON: the page's own text.
  }
  return { ok: false, message };
}
