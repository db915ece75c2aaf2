import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { create } from 'zustand';
import { errorText } from '../api/invoke';
import { queryKeys } from '../api/queryKeys';
import type { Invoice, UploadRequest, UploadResponse } from '../api/types';
import { useAppStore } from '../shell/store';
import { isUploadRefusal, uploadRefusalText } from './anafRefusal';
import { confirmAction } from './confirm';

// An invoice goes to the tax authority once. The core refuses a second upload while one is out (from any window or
// process) and remembers an upload that got no answer; the screens show both on the invoice and ask before sending
// such an invoice again. This window also knows its own sends from the press of "Transmite" on (the XML's
// generation and validation come before the upload), so a screen left and opened again still shows them busy.

/** The core's refusal of an invoice whose earlier upload got no answer, and the question the screens ask first. */
export const MAYBE_RECEIVED =
  'ANAF poate să fi primit deja această factură: transmiterea anterioară s-a încheiat fără răspuns. Verificați lista de mesaje înainte de a o trimite din nou.';
export const MAYBE_RECEIVED_TITLE = 'Transmitere fără confirmare';
export const UNCONFIRMED_LABEL = 'Trimisă fără confirmare';
export const SENDING_LABEL = 'Se transmite...';
/** Said when the user answers "Nu" to the question: nothing left. */
export const NOT_SENT = 'Factura nu a fost trimisă.';
/** How often a screen showing an upload that runs elsewhere asks again whether it ended. */
export const SENDING_POLL_MS = 2000;

/** The core's words when the company's mode changed between the press and the upload. */
export function modeChangedText(nowTest: boolean): string {
  return `Factura nu a fost trimisă: firma a trecut în modul ${nowTest ? 'TEST' : 'PRODUCȚIE'} după ce ați apăsat „Transmite”. Verificați modul din antet și transmiteți din nou.`;
}

interface SendingState {
  ids: ReadonlySet<number>;
  /** False when this window already sends the invoice. */
  begin: (id: number) => boolean;
  end: (id: number) => void;
}

export const useSendingStore = create<SendingState>()((set, get) => ({
  ids: new Set(),
  begin: (id) => {
    if (get().ids.has(id)) return false;
    set((s) => ({ ids: new Set(s.ids).add(id) }));
    return true;
  },
  end: (id) =>
    set((s) => {
      const ids = new Set(s.ids);
      ids.delete(id);
      return { ids };
    }),
}));

/** Whether the invoice is being sent, by this window or by another one (the core's claim). */
export function isSending(invoice: Pick<Invoice, 'id' | 'incarcare_in_curs'>, ids: ReadonlySet<number>): boolean {
  return ids.has(invoice.id) || Boolean(invoice.incarcare_in_curs);
}

/** The ids this window sends now. */
export const useSendingIds = () => useSendingStore((s) => s.ids);

/**
 * While a shown invoice is being sent elsewhere, its lists and detail are read again every few seconds, so its button
 * comes back when that upload ends.
 */
export function useRefreshWhileSending(active: boolean) {
  const queryClient = useQueryClient();
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => {
      void queryClient.invalidateQueries({ queryKey: queryKeys.invoices() });
      void queryClient.invalidateQueries({ queryKey: queryKeys.invoice() });
    }, SENDING_POLL_MS);
    return () => clearInterval(timer);
  }, [active, queryClient]);
}

/**
 * Runs `body` as this window's send of the invoice, so every screen shows it busy until it ends; `undefined` without
 * running it when this window sends that invoice already.
 */
export async function asSend<T>(invoiceId: number, body: () => Promise<T>): Promise<T | undefined> {
  const { begin, end } = useSendingStore.getState();
  if (!begin(invoiceId)) return undefined;
  try {
    return await body();
  } finally {
    end(invoiceId);
  }
}

/** `undefined` when no earlier upload of the invoice went unanswered; else whether the user chose to send again. */
export async function resendChoice(invoice: Pick<Invoice, 'incarcare_neconfirmata'>): Promise<boolean | undefined> {
  if (!invoice.incarcare_neconfirmata) return undefined;
  return confirmAction(MAYBE_RECEIVED, MAYBE_RECEIVED_TITLE);
}

/**
 * A screen's send of the invoice: one at a time from this window, and for an invoice whose earlier upload went
 * unanswered only after the user says "Da". `body` runs with whether the user has already agreed; "Nu" runs
 * `declined` instead and nothing leaves. `undefined` when this window sends that invoice already.
 */
export function sendOnce<T>(
  invoice: Pick<Invoice, 'id' | 'incarcare_neconfirmata'>,
  body: (confirmed: boolean) => Promise<T>,
  declined: () => T,
): Promise<T | undefined> {
  return asSend(invoice.id, async () => {
    const choice = await resendChoice(invoice);
    return choice === false ? declined() : body(choice === true);
  });
}

/**
 * What a screen says once an upload ends: that nothing was sent ("Nu" to the question), the index of an accepted
 * upload after `accepted`, or the refusal after `refusedPrefix`. A refusal is an error when the service refused the
 * exchange itself, or always with `everyRefusalFails`.
 */
export function uploadNotice(
  result: UploadResponse | null,
  accepted: string,
  refusedPrefix = '',
  everyRefusalFails = false,
): { error: boolean; text: string } {
  if (result === null) return { error: false, text: NOT_SENT };
  if (result.success) return { error: false, text: accepted + (result.index_incarcare ?? '') };
  return {
    error: everyRefusalFails || isUploadRefusal(result.message),
    text: uploadRefusalText(refusedPrefix + result.message),
  };
}

/** The mode now in force for the company, when it is still the active one. */
function modeNow(firmaId: number): boolean | undefined {
  const active = useAppStore.getState().activeCompany;
  return active?.id === firmaId ? Boolean(active.mod_test) : undefined;
}

/**
 * Uploads in the mode the user saw when pressing the button (`modTest`): a mode changed since sends nothing and says
 * why (a `modeChanged` error). `confirmed`: the user already agreed to send an invoice whose earlier upload went
 * unanswered; when the core knows of one the screen did not, the user is asked now. `null`: the user said "Nu".
 */
export async function uploadInMode(
  upload: (request: UploadRequest) => Promise<UploadResponse>,
  invoice: Pick<Invoice, 'id' | 'firma_id'>,
  modTest: boolean,
  confirmed: boolean,
): Promise<UploadResponse | null> {
  const now = modeNow(invoice.firma_id);
  if (now !== undefined && now !== modTest) throw new Error(modeChangedText(now));
  const request = { invoiceId: invoice.id, modTest, confirmaRetrimitere: confirmed ? true : undefined };
  try {
    return await upload(request);
  } catch (e) {
    if (confirmed || errorText(e) !== MAYBE_RECEIVED) throw e;
    if (!(await confirmAction(MAYBE_RECEIVED, MAYBE_RECEIVED_TITLE))) return null;
    return upload({ ...request, confirmaRetrimitere: true });
  }
}
