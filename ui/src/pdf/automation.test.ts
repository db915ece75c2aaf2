import { afterEach, describe, expect, it, vi } from 'vitest';
import { openAutomationDoor } from './automation';

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('automation door', () => {
  it('stays shut in a window that WebDriver does not control', () => {
    vi.stubGlobal('navigator', { ...navigator, webdriver: false });
    openAutomationDoor();
    expect(window.__QUORVANE_AUTOMATION__).toBeUndefined();
  });

  it('under WebDriver runs the real save flow through the shell', async () => {
    vi.stubGlobal('navigator', { ...navigator, webdriver: true });
    const shell = vi.fn(async (op: string) => (op === 'dialog:save' ? null : undefined));
    window.__QUORVANE_IPC__ = { invoke: vi.fn(), shell };
    openAutomationDoor();
    await expect(window.__QUORVANE_AUTOMATION__!.savePdf({ content: 'x' }, 'a.pdf')).resolves.toBe(false);
    expect(shell).toHaveBeenCalledWith('dialog:save', {
      options: { defaultPath: 'a.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] },
    });
  });
});
