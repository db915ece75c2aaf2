import { describe, expect, it } from 'vitest';
import { SHELL_UNAVAILABLE } from '../shell/ipc';
import { installFakeIpc } from '../test/fakeIpc';
import { invokeCommand } from './invoke';

describe('invokeCommand', () => {
  it('resolves with the answer as the core wrote it and sends an empty object when there are no arguments', async () => {
    const invoke = installFakeIpc((name) => (name === 'get_active_company' ? null : false));
    await expect(invokeCommand('get_active_company')).resolves.toBeNull();
    await expect(invokeCommand('has_pin', { firmaId: 3 })).resolves.toBe(false);
    expect(invoke.mock.calls).toEqual([
      ['get_active_company', {}],
      ['has_pin', { firmaId: 3 }],
    ]);
  });

  it.each([
    ['an unknown command', new Error('Command x not found'), 'Command x not found'],
    [
      'an argument error',
      new Error('invalid args `firmaId` for command `list_invoices`'),
      'invalid args `firmaId` for command `list_invoices`',
    ],
    [
      'a core error with Romanian text',
      new Error('Acces refuzat: calea este în afara directorului aplicației.'),
      'Acces refuzat: calea este în afara directorului aplicației.',
    ],
    ['a bare text', 'Database error: disk I/O error', 'Database error: disk I/O error'],
    ['an error object of another realm', { name: 'Error', message: 'Not found: Factura 9' }, 'Not found: Factura 9'],
  ])('rejects with the plain text for %s', async (_case, rejection, text) => {
    window.__QUORVANE_IPC__ = { invoke: () => Promise.reject(rejection) };
    const failure = await invokeCommand('list_invoices', { firmaId: 1 }).catch((e: unknown) => e);
    expect(failure).toBe(text);
  });

  it('rejects with a clear text when the page runs outside the shell', async () => {
    await expect(invokeCommand('list_companies')).rejects.toBe(SHELL_UNAVAILABLE);
  });
});
