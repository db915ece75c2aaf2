import { fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeIpc } from '../test/fakeIpc';
import { reloadPage } from './reload';
import { renderAt } from '../test/renderApp';

// One screen throws while rendering; what it throws is set per test.
const thrown = vi.hoisted(() => ({ value: undefined as unknown }));
vi.mock('../pages/partners/ClientsPage', () => ({
  ClientsPage: () => {
    throw thrown.value;
  },
}));
vi.mock('./reload', () => ({ reloadPage: vi.fn() }));

let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  installFakeIpc(() => null);
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('error screen', () => {
  it.each([
    ['an error', new Error('Cannot read properties of undefined'), 'Cannot read properties of undefined'],
    ['an error without message', new Error(''), 'Eroare necunoscută'],
    ['a bare text', 'ceva nu a mers', 'Eroare necunoscută'],
    ['null', null, 'Eroare necunoscută'],
  ])('replaces the whole window when a screen throws %s', async (_case, value, shown) => {
    thrown.value = value;
    const { container } = await renderAt('/clienti');

    expect(container.querySelector('[data-testid="app-layout"]')).toBeNull();
    expect(screen.getByText('⚠️')).toBeTruthy();
    expect(screen.getByRole('heading').textContent).toBe('A apărut o eroare neașteptată');
    expect(
      screen.getByText('Aplicația a întâmpinat o problemă la afișarea acestei pagini. Datele tale sunt în siguranță.'),
    ).toBeTruthy();
    expect(container.querySelector('pre')?.textContent).toBe(shown);
    expect(consoleError).toHaveBeenCalledWith('ErrorBoundary a prins o eroare:', value, expect.any(String));
  });

  it('reloads the whole page from its button', async () => {
    thrown.value = new Error('boom');
    await renderAt('/clienti');
    fireEvent.click(screen.getByRole('button', { name: 'Reîncarcă aplicația' }));
    expect(reloadPage).toHaveBeenCalledTimes(1);
  });
});
