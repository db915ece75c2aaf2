import { ask, type AskKind } from '../shell/facilities';

/**
 * Asks before an action with the system's yes/no box: "warning" for deletions, reversals and revocations, "info" for
 * a token renewal or turning a proforma into an invoice. Only yes lets the action go on; a failing dialog counts as no.
 */
export async function confirmAction(message: string, title: string, kind: AskKind = 'warning'): Promise<boolean> {
  try {
    return await ask(message, { title, kind });
  } catch {
    return false;
  }
}
