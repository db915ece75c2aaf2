import { act, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FONT_SIZE_KEY } from './shell/fontSize';
import { installFakeIpc } from './test/fakeIpc';

// Loads the entry module as the page does, on a page that holds only the empty #root element.
async function startPage() {
  document.body.innerHTML = '<div id="root"></div>';
  vi.resetModules();
  await act(async () => {
    await import('./main');
  });
}

afterEach(() => {
  document.documentElement.style.fontSize = '';
});

describe('start of the interface', () => {
  it.each([
    { stored: null, rootSize: '' },
    { stored: '16', rootSize: '' },
    { stored: '40', rootSize: '32px' },
    { stored: '13.5', rootSize: '13.5px' },
  ])(
    'with the stored entry $stored gives the root the font size "$rootSize" (empty: not set)',
    async ({ stored, rootSize }) => {
      if (stored !== null) localStorage.setItem(FONT_SIZE_KEY, stored);
      installFakeIpc(() => null);
      await startPage();
      expect(document.documentElement.style.fontSize).toBe(rootSize);
    },
  );

  it('draws the layout inside #root and asks the core for the active company', async () => {
    const invoke = installFakeIpc(() => null);
    await startPage();
    await waitFor(() => expect(document.querySelector('#root [data-testid="app-layout"]')).not.toBeNull());
    await waitFor(() => expect(invoke).toHaveBeenCalledWith('get_active_company', {}));
  });
});
