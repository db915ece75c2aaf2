import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { calledCommands } from '../test/fakeIpc';
import { installFakeCore, resetStore } from '../test/fakeCore';
import { renderAt } from '../test/renderApp';
import { useAppStore } from './store';

beforeEach(() => {
  resetStore();
});

const selector = () => screen.getByRole('combobox', { name: 'Firma activă' }) as HTMLSelectElement;

describe('header', () => {
  it('lists the companies after the placeholder and shows the active one', async () => {
    installFakeCore();
    await renderAt('/');
    await waitFor(() => expect(selector().value).toBe('7'));
    expect([...selector().options].map((o) => o.textContent)).toEqual([
      '-- Selectează firma --',
      'Alfa Construct SRL (RO12345678)',
      'Beta Trans SRL (RO87654321)',
    ]);
  });

  it('makes the chosen company active and marks what depends on it', async () => {
    const { invoke, state } = installFakeCore();
    await renderAt('/');
    await waitFor(() => expect(selector().value).toBe('7'));
    invoke.mockClear();

    fireEvent.change(selector(), { target: { value: '9' } });
    await waitFor(() => expect(useAppStore.getState().activeCompany?.id).toBe(9));
    expect(state.activeId).toBe(9);
    expect(invoke).toHaveBeenCalledWith('select_company', { id: 9 });
    await waitFor(() => expect(calledCommands(invoke)).toContain('get_active_company'));
    expect(selector().value).toBe('9');
  });

  it('keeps the active company when the placeholder is chosen or the selection fails', async () => {
    const { invoke, state } = installFakeCore();
    await renderAt('/');
    await waitFor(() => expect(selector().value).toBe('7'));

    fireEvent.change(selector(), { target: { value: '' } });
    expect(calledCommands(invoke)).not.toContain('select_company');

    state.failing.select_company = 'Database error: locked';
    fireEvent.change(selector(), { target: { value: '9' } });
    await act(async () => {});
    expect(useAppStore.getState().activeCompany?.id).toBe(7);
    expect(selector().value).toBe('7');
    expect(screen.queryByText(/locked/)).toBeNull();
  });

  it('shows only the selector while no company is active', async () => {
    installFakeCore({ activeId: null });
    await renderAt('/');
    expect(screen.queryByText('PROD')).toBeNull();
    expect(screen.queryByText('Autorizare', { selector: 'button' })).toBeNull();
    expect(selector().value).toBe('');
    expect(screen.queryByTestId('pin-gate')).toBeNull();
  });

  it('switches TEST/PROD, with the test banner while in TEST', async () => {
    const { invoke } = installFakeCore();
    await renderAt('/');
    const button = await screen.findByRole('button', { name: 'PROD' });
    expect(button.title).toBe('Mediu PRODUCȚIE - click pentru TEST');
    expect(screen.queryByText('Mod TEST activ - facturi trimise către mediul de testare ANAF')).toBeNull();

    fireEvent.click(button);
    const test = await screen.findByRole('button', { name: 'TEST' });
    expect(test.title).toBe('Mediu TEST - click pentru PRODUCȚIE');
    expect(invoke).toHaveBeenCalledWith('toggle_test_mode', { firmaId: 7 });
    expect(screen.getByText('Mod TEST activ - facturi trimise către mediul de testare ANAF')).toBeTruthy();

    fireEvent.click(test);
    await screen.findByRole('button', { name: 'PROD' });
    expect(screen.queryByText('Mod TEST activ - facturi trimise către mediul de testare ANAF')).toBeNull();
  });

  it('ignores a second click while a switch is under way, and a failed switch changes nothing', async () => {
    const { invoke, state } = installFakeCore();
    let release!: () => void;
    const blocked = new Promise<void>((resolve) => (release = resolve));
    const original = invoke.getMockImplementation()!;
    invoke.mockImplementation(async (name, args) => {
      if (name === 'toggle_test_mode') await blocked;
      return original(name, args);
    });
    await renderAt('/');
    const button = await screen.findByRole('button', { name: 'PROD' });
    fireEvent.click(button);
    fireEvent.click(button);
    expect((button as HTMLButtonElement).disabled).toBe(true);
    release();
    await screen.findByRole('button', { name: 'TEST' });
    expect(calledCommands(invoke).filter((n) => n === 'toggle_test_mode')).toHaveLength(1);

    state.failing.toggle_test_mode = 'Database error: busy';
    fireEvent.click(screen.getByRole('button', { name: 'TEST' }));
    await act(async () => {});
    expect(screen.getByRole('button', { name: 'TEST' })).toBeTruthy();
    expect((screen.getByRole('button', { name: 'TEST' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    ['the token command fails', undefined, true],
    ['the company is not authorized', { authenticated: false, expires_at: null, has_refresh_token: false }, true],
    ['the company is authorized', { authenticated: true, expires_at: '2026-03-01', has_refresh_token: true }, false],
  ])('shows the authorization badge when %s: %s', async (_case, status, shown) => {
    installFakeCore({ tokens: status ? { 7: status } : {} });
    await renderAt('/');
    await screen.findByRole('button', { name: 'PROD' });
    await act(async () => {});
    const badge = screen.queryByTitle('Firma nu este autorizată SPV - click pentru autorizare');
    expect(badge !== null).toBe(shown);
  });

  it('leads the badge to the authorization screen for that company', async () => {
    installFakeCore();
    const { container } = await renderAt('/');
    fireEvent.click(await screen.findByTitle('Firma nu este autorizată SPV - click pentru autorizare'));
    await waitFor(() =>
      expect(container.querySelector('[data-screen]')?.getAttribute('data-screen')).toBe('AuthorizationPage'),
    );
  });

  it('asks for the authorization again only when the company changes', async () => {
    const { invoke } = installFakeCore();
    await renderAt('/');
    await screen.findByRole('button', { name: 'PROD' });
    fireEvent.click(screen.getByRole('button', { name: 'PROD' }));
    await screen.findByRole('button', { name: 'TEST' });
    expect(calledCommands(invoke).filter((n) => n === 'get_token_status')).toHaveLength(1);

    fireEvent.change(selector(), { target: { value: '9' } });
    await waitFor(() => expect(invoke).toHaveBeenCalledWith('get_token_status', { firmaId: 9 }));
  });
});

describe('sidebar', () => {
  const nav = () => within(screen.getByRole('navigation'));

  it('opens at first only the group of the current route', async () => {
    installFakeCore();
    await renderAt('/primite');
    expect(nav().getByRole('button', { name: 'SPV ANAF' }).getAttribute('aria-expanded')).toBe('true');
    expect(nav().getByRole('button', { name: 'Facturare' }).getAttribute('aria-expanded')).toBe('false');
    expect(nav().getByRole('link', { name: 'Primite' }).className).toContain('bg-slate-700');
    expect(nav().queryByRole('link', { name: 'Facturi' })).toBeNull();
  });

  it('highlights no link on an invoice detail and leaves the groups as they were', async () => {
    installFakeCore();
    await renderAt('/factura/12');
    expect(nav().getByRole('button', { name: 'Facturare' }).getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(nav().getByRole('button', { name: 'Facturare' }));
    expect(nav().getByRole('link', { name: 'Facturi' }).className).not.toContain('bg-slate-700');
    expect(nav().getByRole('link', { name: 'Acasă' }).className).not.toContain('bg-slate-700');
  });

  it('navigates without closing an open group, and the header button closes and opens the sidebar', async () => {
    installFakeCore();
    const { container } = await renderAt('/facturi');
    fireEvent.click(nav().getByRole('link', { name: 'Documentație' }));
    // The screen comes with its own chunk; the one before stays until it has arrived.
    await waitFor(() =>
      expect(container.querySelector('[data-screen]')?.getAttribute('data-screen')).toBe('DocumentationPage'),
    );
    expect(nav().getByRole('button', { name: 'Facturare' }).getAttribute('aria-expanded')).toBe('true');

    fireEvent.click(screen.getByRole('button', { name: 'Meniu' }));
    expect(screen.getByTestId('sidebar').getAttribute('data-open')).toBe('false');
    fireEvent.click(screen.getByRole('button', { name: 'Meniu' }));
    expect(screen.getByTestId('sidebar').getAttribute('data-open')).toBe('true');
  });

  it('shows the title, the version and the maker logo, opened in the browser', async () => {
    installFakeCore();
    const shell = vi.fn(async () => null);
    window.__QUORVANE_IPC__ = { ...window.__QUORVANE_IPC__!, shell };
    await renderAt('/');
    expect(screen.getByText('Desktop v1.0.1')).toBeTruthy();
    fireEvent.click(screen.getByRole('img', { name: 'Brindavel' }));
    expect(shell).toHaveBeenCalledWith('shell-open:open', { path: 'https://brindavel.ro' });
  });
});
