import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { UploadRequest, UploadResponse } from '../api/types';
import { useAppStore } from '../shell/store';
import { SHELL_OPS } from '../shell/facilities';
import { resetStore } from '../test/fakeCore';
import { installFakeIpc } from '../test/fakeIpc';
import { installShellFacilities } from '../test/fakeScreensCore';
import { uploadRefusalText } from './anafRefusal';
import { company } from '../test/fixtures';
import {
  asSend,
  MAYBE_RECEIVED,
  modeChangedText,
  NOT_SENT,
  sendOnce,
  uploadInMode,
  uploadNotice,
  useSendingStore,
} from './uploadGuard';

const sent: UploadResponse = { success: true, index_incarcare: '5001', message: '' };
const inv = { id: 4, firma_id: 7 };

beforeEach(() => {
  resetStore();
  installFakeIpc(() => null);
});

describe('uploadInMode', () => {
  it('sends nothing when the active company left the mode shown at the press', async () => {
    useAppStore.getState().setActiveCompany(company({ id: 7, mod_test: false }));
    const upload = vi.fn(async (_: UploadRequest) => sent);
    await expect(uploadInMode(upload, inv, true, false)).rejects.toThrow(modeChangedText(false));
    expect(upload).not.toHaveBeenCalled();
  });

  it.each([
    ['"Nu" sends nothing more', false, null, 1],
    ['"Da" sends it again, confirmed', true, sent, 2],
  ])(
    'asks when the core knows of an unanswered upload the screen did not show: %s',
    async (_name, answer, result, calls) => {
      useAppStore.getState().setActiveCompany(company({ id: 7, mod_test: true }));
      const shell = installShellFacilities([answer]);
      const upload = vi.fn(async (request: UploadRequest) => {
        if (!request.confirmaRetrimitere) throw MAYBE_RECEIVED;
        return sent;
      });
      expect(await uploadInMode(upload, inv, true, false)).toEqual(result);
      expect(upload).toHaveBeenCalledTimes(calls);
      expect(upload.mock.calls[0]![0]).toEqual({ invoiceId: 4, modTest: true, confirmaRetrimitere: undefined });
      if (answer) expect(upload.mock.calls[1]![0]).toEqual({ invoiceId: 4, modTest: true, confirmaRetrimitere: true });
      expect(shell.mock.calls.filter(([op]) => op === SHELL_OPS.ask)).toHaveLength(1);
    },
  );

  it('passes any other refusal on without asking', async () => {
    useAppStore.getState().setActiveCompany(company({ id: 7, mod_test: true }));
    const shell = installShellFacilities();
    const upload = vi.fn(async (_: UploadRequest): Promise<UploadResponse> => {
      throw 'Factura FCT-4 se transmite deja către ANAF; așteptați rezultatul înainte de a o trimite din nou.';
    });
    await expect(uploadInMode(upload, inv, true, false)).rejects.toMatch(/se transmite deja/);
    expect(shell.mock.calls.filter(([op]) => op === SHELL_OPS.ask)).toHaveLength(0);
  });
});

describe('asSend', () => {
  it('runs one send of an invoice at a time in the window and lets go however it ends', async () => {
    let finish: () => void = () => {};
    const first = asSend(4, () => new Promise<string>((ok) => (finish = () => ok('trimis'))));
    expect(useSendingStore.getState().ids.has(4)).toBe(true);
    const body = vi.fn(async () => 'din nou');
    expect(await asSend(4, body)).toBeUndefined();
    expect(body).not.toHaveBeenCalled();
    finish();
    expect(await first).toBe('trimis');
    await expect(asSend(4, async () => Promise.reject(new Error('căzut')))).rejects.toThrow('căzut');
    expect(useSendingStore.getState().ids.size).toBe(0);
  });
});

describe('sendOnce', () => {
  it.each([
    ['an invoice without an unanswered upload is sent without a question', false, [], 'body(false)', 0],
    ['"Nu" sends nothing', true, [false], 'declined', 1],
    ['"Da" sends it, confirmed', true, [true], 'body(true)', 1],
  ])('%s', async (_name, unanswered, answers, outcome, questions) => {
    const shell = installShellFacilities(answers);
    const body = vi.fn(async (confirmed: boolean) => `body(${confirmed})`);
    const said = await sendOnce(
      { id: 4, incarcare_neconfirmata: unanswered ? '2026-12-18 09:30:00' : null },
      body,
      () => 'declined',
    );
    expect(said).toBe(outcome);
    expect(shell.mock.calls.filter(([op]) => op === SHELL_OPS.ask)).toHaveLength(questions);
    expect(useSendingStore.getState().ids.size).toBe(0);
  });
});

describe('uploadNotice', () => {
  const refused = (message: string): UploadResponse => ({ success: false, index_incarcare: null, message });
  it.each([
    ['not sent', null, '', false, { error: false, text: NOT_SENT }],
    ['accepted', sent, '', false, { error: false, text: 'Încărcat! Index: 5001' }],
    ['refused by the service', refused('Upload failed (503): busy'), '', false, { error: true }],
    ['a verdict on the file', refused('Răspuns ANAF: fișier invalid'), 'Eroare transmitere: ', false, { error: false }],
    ['every refusal fails', refused('Răspuns ANAF: fișier invalid'), 'Eroare transmitere: ', true, { error: true }],
  ])('%s', (_name, result, prefix, everyFails, expected) => {
    const said = uploadNotice(result, 'Încărcat! Index: ', prefix, everyFails);
    expect(said).toMatchObject(expected);
    // A refusal reads as the screens word every refusal, after the screen's prefix.
    if (result && !result.success) expect(said.text).toBe(uploadRefusalText(prefix + result.message));
  });
});
