import { describe, expect, it, vi } from 'vitest';
import { FACILITIES_UNAVAILABLE, openDialog, openExternal, saveDialog, writeFile } from './facilities';

function shellAnswering(answer: unknown) {
  const shell = vi.fn(async () => answer);
  window.__QUORVANE_IPC__ = { invoke: vi.fn(), shell };
  return shell;
}

describe('shell facilities', () => {
  it.each([
    ['/home/ana/Documente/a.pdf', '/home/ana/Documente/a.pdf'],
    [null, null],
    ['', null],
  ])('a save dialog answering %j gives %j', async (answer, path) => {
    const shell = shellAnswering(answer);
    await expect(saveDialog({ defaultPath: 'a.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] })).resolves.toBe(
      path,
    );
    expect(shell).toHaveBeenCalledWith('dialog:save', {
      options: { defaultPath: 'a.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] },
    });
  });

  it('asks the open dialog for one file', async () => {
    const shell = shellAnswering('/tmp/f.xml');
    await expect(openDialog({ filters: [{ name: 'XML UBL', extensions: ['xml'] }] })).resolves.toBe('/tmp/f.xml');
    expect(shell).toHaveBeenCalledWith('dialog:open', {
      options: { multiple: false, filters: [{ name: 'XML UBL', extensions: ['xml'] }] },
    });
  });

  it('writes bytes and opens addresses', async () => {
    const shell = shellAnswering(null);
    const bytes = new Uint8Array([37, 80, 68, 70]);
    await writeFile('/tmp/a.pdf', bytes);
    await openExternal('https://static.anaf.ro/');
    expect(shell.mock.calls).toEqual([
      ['fs:write_file', { path: '/tmp/a.pdf', data: bytes }],
      ['shell-open:open', { path: 'https://static.anaf.ro/' }],
    ]);
  });

  it('passes a refusal on, and fails clearly outside the program', async () => {
    window.__QUORVANE_IPC__ = {
      invoke: vi.fn(),
      shell: vi.fn(async () => {
        throw new Error('forbidden path: /etc/x');
      }),
    };
    await expect(writeFile('/etc/x', new Uint8Array())).rejects.toThrow('forbidden path: /etc/x');
    delete window.__QUORVANE_IPC__;
    await expect(openExternal('https://x.ro')).rejects.toThrow(FACILITIES_UNAVAILABLE);
  });
});
