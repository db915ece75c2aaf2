import { QueryClientProvider } from '@tanstack/react-query';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { SHELL_OPS } from '../../shell/facilities';
import { createQueryClient } from '../../shell/queryClient';
import { AppRoutes } from '../../shell/routes';
import { callsOf, installScreensCore, installShellFacilities } from '../../test/fakeScreensCore';
import { resetStore } from '../../test/fakeCore';
import { useAppStore } from '../../shell/store';
import { AUTH_TEXTS, POLL_INTERVAL_MS, POLL_LIMIT, bannerTone } from './AuthorizationPage';

function LocationProbe() {
  const location = useLocation();
  return <output data-testid="location">{location.pathname + location.search}</output>;
}

async function renderAuth(path = '/autorizare') {
  const view = render(
    <QueryClientProvider client={createQueryClient()}>
      <MemoryRouter initialEntries={[path]}>
        <AppRoutes />
        <LocationProbe />
      </MemoryRouter>
    </QueryClientProvider>,
  );
  await act(async () => {});
  return view;
}

const page = () => screen.getByText('Autorizare ANAF').closest('section') as HTMLElement;
const chosenButton = () => within(page()).getAllByRole('button', { pressed: true });
const banner = () => within(page()).queryByRole('status');
const manualField = () => screen.getByPlaceholderText('Token JWT sau cod autorizare ANAF');
const settle = () => act(async () => {});

beforeEach(() => {
  resetStore();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('choosing the company', () => {
  it('takes the company of ?firma= over the active one, then drops the query from the address', async () => {
    const { invoke } = installScreensCore();
    await renderAuth('/autorizare?firma=9');
    await waitFor(() => expect(chosenButton().map((b) => b.textContent)).toEqual(['Beta Trans SRL (RO87654321)']));
    await waitFor(() => expect(screen.getByTestId('location').textContent).toBe('/autorizare'));
    expect(callsOf(invoke, 'get_token_status')).toContainEqual({ firmaId: 9 });
    expect(screen.getByText('Se va genera un link unic pentru Beta Trans SRL (CUI: RO87654321)')).toBeTruthy();
  });

  it('ignores an id that no listed company has, and takes the active company', async () => {
    installScreensCore();
    await renderAuth('/autorizare?firma=42');
    await waitFor(() => expect(chosenButton().map((b) => b.textContent)).toEqual(['Alfa Construct SRL (RO12345678)']));
  });

  it('without companies says so and shows neither panel', async () => {
    installScreensCore({ companies: [], activeId: null });
    await renderAuth();
    expect(await screen.findByText('Nu există firme. Adaugă una în Setări.')).toBeTruthy();
    expect(screen.queryByTestId('status-panel')).toBeNull();
    expect(screen.queryByTestId('link-panel')).toBeNull();
  });

  it('shows no status panel but the link panel when the status cannot be read', async () => {
    const { state } = installScreensCore();
    state.failing.get_token_status = 'Database error: disk I/O error';
    await renderAuth();
    expect(await screen.findByTestId('link-panel')).toBeTruthy();
    expect(screen.queryByTestId('status-panel')).toBeNull();
    expect(banner()).toBeNull();
  });

  it('shows an authorized company in green, without the link panel or the manual entry', async () => {
    installScreensCore({
      tokens: { 7: { authenticated: true, expires_at: '2030-05-01T10:30:00Z', has_refresh_token: true } },
    });
    await renderAuth();
    const panel = await screen.findByTestId('status-panel');
    expect(within(panel).getByText('Autorizat')).toBeTruthy();
    // The expiry on the local clock, in the interface's one date form (whatever the zone, the minutes stay 30).
    expect(
      within(panel).getByText(/^Token valid — expiră: \d{2}\.0[45]\.2030 \d{2}:30 — refresh token disponibil$/),
    ).toBeTruthy();
    expect(within(panel).getByRole('button', { name: 'Reînnoiește token' })).toBeTruthy();
    expect(within(panel).getByRole('button', { name: 'Revocă token' })).toBeTruthy();
    expect(screen.queryByTestId('link-panel')).toBeNull();
    expect(screen.queryByPlaceholderText('Token JWT sau cod autorizare ANAF')).toBeNull();
  });

  // A token the tax authority refused (revoked, or expired before its stored time) once still read "Token valid"
  // here, where the refusal sent the user. The refusal stays until a renewal brings a new token.
  it('says so for a company whose token the tax authority refused, until a renewal', async () => {
    installScreensCore({
      tokens: { 7: { authenticated: true, expires_at: '2030-05-01T10:30:00Z', has_refresh_token: true } },
    });
    useAppStore.getState().setTokenRefused(7, true);
    await renderAuth();
    const panel = await screen.findByTestId('status-panel');
    expect(within(panel).getByText('Token refuzat de ANAF')).toBeTruthy();
    expect(within(panel).queryByText(/^Token valid/)).toBeNull();
    expect(
      within(panel).getByText(
        'ANAF a refuzat tokenul de acces al firmei (revocat sau expirat înainte de termen). Apasă Reînnoiește ' +
          'token sau autorizează din nou.',
      ),
    ).toBeTruthy();
    expect(screen.getByTestId('link-panel')).toBeTruthy();

    installShellFacilities([true]);
    fireEvent.click(within(panel).getByRole('button', { name: 'Reînnoiește token' }));
    await waitFor(() => expect(within(panel).getByText('Autorizat')).toBeTruthy());
    expect(useAppStore.getState().refusedTokens).toEqual({});
  });

  it.each([
    [false, 'Nu există un token valid. Ai semnătura electronică? Apasă Autorizare.', 'Autorizare'],
    [true, 'Nu există un token valid. Refresh token disponibil — poți reînnoi.', 'Reînnoiește token'],
  ])('not authorized, refresh token %s: amber panel with its one button', async (refresh, line, button) => {
    installScreensCore({ tokens: { 7: { authenticated: false, expires_at: null, has_refresh_token: refresh } } });
    await renderAuth();
    const panel = await screen.findByTestId('status-panel');
    expect(within(panel).getByText('Neautorizat')).toBeTruthy();
    expect(within(panel).getByText(line)).toBeTruthy();
    expect(
      within(panel)
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual([button]);
    expect(screen.getByTestId('link-panel')).toBeTruthy();
  });
});

describe('the manual entry', () => {
  const longToken = 'x'.repeat(101);
  const code = 'c'.repeat(100);
  it.each([
    [
      '{"access_token":"eyJ.a.b","refresh_token":"r-1","expires_in":7200}',
      'save_token',
      { firmaId: 7, accessToken: 'eyJ.a.b', refreshToken: 'r-1', expiresIn: 7200 },
    ],
    ['{"access_token":"eyJ.a.b"}', 'save_token', { firmaId: 7, accessToken: 'eyJ.a.b' }],
    ['{"access_token":""}', 'exchange_token', { code: '{"access_token":""}', firmaId: 7 }],
    ['{"access_token":0}', 'exchange_token', { code: '{"access_token":0}', firmaId: 7 }],
    ['{"code":"abc"}', 'exchange_token', { code: '{"code":"abc"}', firmaId: 7 }],
    ['12345', 'exchange_token', { code: '12345', firmaId: 7 }],
    [longToken, 'save_token', { firmaId: 7, accessToken: longToken }],
    [code, 'exchange_token', { code, firmaId: 7 }],
  ])('%s is sent by %s', async (text, command, args) => {
    const { invoke, state } = installScreensCore();
    state.answers.save_token = () => ({ success: true, message: 'Token salvat cu succes' });
    state.answers.exchange_token = () => ({ success: false, message: 'Folosiți autorizarea prin relay' });
    await renderAuth();
    fireEvent.change(await waitFor(manualField), { target: { value: text } });
    const statusCalls = callsOf(invoke, 'get_token_status').length;
    fireEvent.click(screen.getByRole('button', { name: 'Salvează token' }));
    await waitFor(() => expect(banner()).not.toBeNull());

    const other = command === 'save_token' ? 'exchange_token' : 'save_token';
    expect(callsOf(invoke, command)).toEqual([args]);
    expect(callsOf(invoke, other)).toEqual([]);
    const [message, tone] =
      command === 'save_token' ? ['Token salvat cu succes', 'green'] : ['Folosiți autorizarea prin relay', 'blue'];
    expect(banner()!.textContent).toContain(message);
    expect(banner()!.getAttribute('data-tone')).toBe(tone);
    expect((manualField() as HTMLInputElement).value).toBe('');
    // Read again by the screen's panel and by the header's badge.
    await waitFor(() => expect(callsOf(invoke, 'get_token_status').length).toBe(statusCalls + 2));
  });

  it('is disabled while empty; a refused save shows "Eroare: " and keeps the text', async () => {
    const { invoke, state } = installScreensCore();
    state.failing.save_token = 'Database error: database is locked';
    await renderAuth();
    const save = (await screen.findByRole('button', { name: 'Salvează token' })) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(manualField(), { target: { value: '{"access_token":"a"}' } });
    const before = invoke.mock.calls.length;
    fireEvent.click(save);
    await waitFor(() =>
      expect(banner()?.textContent).toContain(
        'Eroare: Baza de date este folosită de o altă operație; încercați din nou peste câteva clipe. ' +
          '(detaliu tehnic: Database error: database is locked)',
      ),
    );
    expect(banner()!.getAttribute('data-tone')).toBe('red');
    expect((manualField() as HTMLInputElement).value).toBe('{"access_token":"a"}');
    expect(invoke.mock.calls.slice(before).map(([n]) => n)).toEqual(['save_token']);
  });
});

describe('automatic checking', () => {
  async function generateLink() {
    const result = installScreensCore();
    result.state.answers.get_auth_url = () => ({
      url: 'http://127.0.0.1:9/anaf?cif=RO12345678&token=abcdefgh-1234-wxyz',
      session_token: 'abcdefgh-1234-wxyz',
    });
    await renderAuth();
    fireEvent.click(await screen.findByRole('button', { name: 'Generează link de autorizare' }));
    await screen.findByTestId('auth-link');
    return result;
  }

  it('shows the link and the session token, and starts only on "Verificare automată"', async () => {
    const { invoke } = await generateLink();
    expect(screen.getByTestId('auth-link').textContent).toBe(
      'http://127.0.0.1:9/anaf?cif=RO12345678&token=abcdefgh-1234-wxyz',
    );
    expect(screen.getByText('Token sesiune: abcdefgh...wxyz — salvat în baza de date')).toBeTruthy();
    expect(
      screen.getByText(
        '„Verificare automată" verifică la fiecare 2 secunde dacă autorizarea a fost finalizată pe baza tokenului unic de sesiune.',
      ),
    ).toBeTruthy();
    expect(callsOf(invoke, 'get_auth_url')).toEqual([{ firmaId: 7 }]);
    expect(callsOf(invoke, 'poll_token')).toEqual([]);
    expect(screen.queryByText('Oprește verificarea')).toBeNull();
  });

  it('"Copiază" writes the link to the clipboard and reads "Copiat!" for 2 s', async () => {
    await generateLink();
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    try {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
      fireEvent.click(screen.getByRole('button', { name: 'Copiază' }));
      await settle();
      expect(writeText).toHaveBeenCalledWith('http://127.0.0.1:9/anaf?cif=RO12345678&token=abcdefgh-1234-wxyz');
      expect(screen.getByRole('button', { name: 'Copiat!' })).toBeTruthy();
      await act(() => vi.advanceTimersByTimeAsync(1999));
      expect(screen.getByRole('button', { name: 'Copiat!' })).toBeTruthy();
      await act(() => vi.advanceTimersByTimeAsync(1));
      expect(screen.getByRole('button', { name: 'Copiază' })).toBeTruthy();
    } finally {
      Reflect.deleteProperty(navigator, 'clipboard');
    }
  });

  it('polls every 2 s; the 301st tick makes no call and times out', async () => {
    const { invoke, state } = await generateLink();
    let n = 0;
    state.answers.poll_token = () => {
      n += 1;
      if (n === 2) throw new Error('Eroare conexiune relay');
      return { success: false, message: 'Status: pending' };
    };
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    fireEvent.click(screen.getByRole('button', { name: 'Verificare automată' }));
    expect(screen.getByTestId('poll-line').textContent).toBe(AUTH_TEXTS.waiting);

    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS - 1));
    expect(callsOf(invoke, 'poll_token')).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    await settle();
    expect(callsOf(invoke, 'poll_token')).toEqual([{ firmaId: 7, sessionToken: 'abcdefgh-1234-wxyz' }]);
    expect(screen.getByTestId('poll-line').textContent).toBe('Verificare 1: așteptare...');

    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS));
    await settle();
    expect(screen.getByTestId('poll-line').textContent).toBe('Verificare 2: eroare - Eroare conexiune relay');

    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * (POLL_LIMIT - 2)));
    await settle();
    expect(callsOf(invoke, 'poll_token')).toHaveLength(POLL_LIMIT);
    expect(screen.getByTestId('poll-line').textContent).toBe(`Verificare ${POLL_LIMIT}: așteptare...`);
    expect(banner()).toBeNull();

    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS));
    await settle();
    expect(callsOf(invoke, 'poll_token')).toHaveLength(POLL_LIMIT);
    expect(banner()!.textContent).toContain(AUTH_TEXTS.timeout);
    expect(banner()!.getAttribute('data-tone')).toBe('red');
    expect(screen.queryByTestId('poll-line')).toBeNull();
    expect(screen.getByRole('button', { name: 'Verificare automată' })).toBeTruthy();

    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 5));
    expect(callsOf(invoke, 'poll_token')).toHaveLength(POLL_LIMIT);
  });

  it('stops at the tokens, reports success and reads the status again', async () => {
    const { invoke, state } = await generateLink();
    state.answers.poll_token = () => {
      state.tokens[7] = { authenticated: true, expires_at: '2030-01-01T00:00:00Z', has_refresh_token: true };
      return { success: true, message: 'Token primit' };
    };
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    fireEvent.click(screen.getByRole('button', { name: 'Verificare automată' }));
    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS));
    await settle();
    await settle();
    expect(banner()!.textContent).toContain(AUTH_TEXTS.success);
    expect(banner()!.getAttribute('data-tone')).toBe('green');
    expect(screen.getByText('Autorizat')).toBeTruthy();
    expect(screen.queryByTestId('link-panel')).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 3));
    expect(callsOf(invoke, 'poll_token')).toHaveLength(1);
  });

  it('choosing another company stops the checking and forgets the link', async () => {
    const { invoke } = await generateLink();
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    fireEvent.click(screen.getByRole('button', { name: 'Verificare automată' }));
    expect(screen.getByRole('button', { name: 'Oprește verificarea' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Beta Trans SRL (RO87654321)' }));
    await settle();
    expect(screen.queryByTestId('auth-link')).toBeNull();
    expect(screen.queryByText('Verificare automată')).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 3));
    expect(callsOf(invoke, 'poll_token')).toEqual([]);
  });

  it('"Autorizare" opens the link in the browser and starts checking; a refused opening keeps the link', async () => {
    const { invoke, state } = installScreensCore();
    state.answers.get_auth_url = () => ({
      url: 'http://127.0.0.1:9/anaf?token=s-1234567890',
      session_token: 's-1234567890',
    });
    await renderAuth();
    const shell = installShellFacilities();
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const authorize = () => within(screen.getByTestId('status-panel')).getByRole('button', { name: 'Autorizare' });
    await screen.findByTestId('status-panel');
    fireEvent.click(authorize());
    await settle();
    await settle();
    expect(shell).toHaveBeenCalledWith(SHELL_OPS.openAddress, { path: 'http://127.0.0.1:9/anaf?token=s-1234567890' });
    expect(screen.getByRole('button', { name: 'Oprește verificarea' })).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS));
    expect(callsOf(invoke, 'poll_token')).toEqual([{ firmaId: 7, sessionToken: 's-1234567890' }]);
    fireEvent.click(screen.getByRole('button', { name: 'Oprește verificarea' }));

    shell.mockImplementation(async () => {
      throw new Error('Not allowed to open address');
    });
    fireEvent.click(authorize());
    await settle();
    await settle();
    expect(banner()!.textContent).toContain('Eroare la autorizare: Not allowed to open address');
    expect(screen.getByTestId('auth-link').textContent).toBe('http://127.0.0.1:9/anaf?token=s-1234567890');
    expect(screen.getByRole('button', { name: 'Verificare automată' })).toBeTruthy();
  });
});

describe('renewal and revocation', () => {
  const authorized = { 7: { authenticated: true, expires_at: '2030-01-01T00:00:00Z', has_refresh_token: true } };

  it('revokes after a warning question, then forgets the link; "no" sends nothing', async () => {
    const { invoke, state } = installScreensCore({ tokens: { ...authorized } });
    state.answers.revoke_token = () => {
      state.tokens[7] = { authenticated: false, expires_at: null, has_refresh_token: false };
      return { success: true, message: 'Token revocat' };
    };
    await renderAuth();
    const shell = installShellFacilities([false, true]);
    fireEvent.click(await screen.findByRole('button', { name: 'Revocă token' }));
    await settle();
    expect(shell).toHaveBeenCalledWith(SHELL_OPS.ask, {
      message: 'Sigur vrei să revoci tokenul? Va trebui să refaci autorizarea.',
      title: 'Confirmare revocare token',
      kind: 'warning',
    });
    expect(callsOf(invoke, 'revoke_token')).toEqual([]);

    fireEvent.click(screen.getByRole('button', { name: 'Revocă token' }));
    await waitFor(() => expect(banner()?.textContent).toContain('Token revocat cu succes!'));
    expect(callsOf(invoke, 'revoke_token')).toEqual([{ firmaId: 7 }]);
    await screen.findByText('Neautorizat');
    expect(screen.getByTestId('link-panel')).toBeTruthy();
  });

  it.each([
    [{ success: true, message: 'ok' }, 'Token reînnoit cu succes!'],
    [{ success: false, message: 'Refresh token expirat' }, 'Eroare: Refresh token expirat'],
    [null, 'Eroare la reînnoire: HTTP error: connection refused'],
  ])('a renewal answering %j shows %s', async (answer, text) => {
    const { invoke, state } = installScreensCore({ tokens: { ...authorized } });
    if (answer) state.answers.refresh_auth_token = () => answer;
    else state.failing.refresh_auth_token = 'HTTP error: connection refused';
    await renderAuth();
    const shell = installShellFacilities([true]);
    fireEvent.click(await screen.findByRole('button', { name: 'Reînnoiește token' }));
    await waitFor(() => expect(banner()?.textContent).toContain(text));
    expect(shell).toHaveBeenCalledWith(SHELL_OPS.ask, {
      message: 'Sigur vrei să reînnoiești tokenul de autorizare?',
      title: 'Confirmare reînnoire token',
      kind: 'info',
    });
    expect(callsOf(invoke, 'refresh_auth_token')).toEqual([{ firmaId: 7 }]);
  });
});

describe("the header's authorization badge", () => {
  const BADGE = 'Firma nu este autorizată SPV - click pentru autorizare';
  const valid = { authenticated: true, expires_at: '2030-01-01T00:00:00Z', has_refresh_token: true };
  const expired = { authenticated: false, expires_at: '2020-01-01T00:00:00Z', has_refresh_token: true };
  const none = { authenticated: false, expires_at: null, has_refresh_token: false };

  // [what the user does, the tokens before, the command that changes them, how the user does it]
  it.each([
    [
      'saves a token by hand',
      none,
      'save_token',
      () => {
        fireEvent.change(manualField(), { target: { value: 'x'.repeat(120) } });
        fireEvent.click(screen.getByRole('button', { name: 'Salvează token' }));
      },
    ],
    [
      'exchanges a code by hand',
      none,
      'exchange_token',
      () => {
        fireEvent.change(manualField(), { target: { value: 'cod-123' } });
        fireEvent.click(screen.getByRole('button', { name: 'Salvează token' }));
      },
    ],
    [
      'renews an expired token',
      expired,
      'refresh_auth_token',
      () => {
        fireEvent.click(screen.getByRole('button', { name: 'Reînnoiește token' }));
      },
    ],
    [
      'revokes the token',
      valid,
      'revoke_token',
      () => {
        fireEvent.click(screen.getByRole('button', { name: 'Revocă token' }));
      },
    ],
  ] as const)('follows at once when the user %s', async (_what, before, command, act_) => {
    const { state } = installScreensCore({ tokens: { 7: before } });
    const after = before.authenticated ? none : valid;
    state.answers[command] = () => {
      state.tokens[7] = after;
      return { success: true, message: 'Token salvat cu succes' };
    };
    installShellFacilities([true]);
    await renderAuth();
    await screen.findByText(before.authenticated ? 'Autorizat' : 'Neautorizat');
    expect(screen.queryByTitle(BADGE) !== null).toBe(!before.authenticated);

    act_();
    await screen.findByText(after.authenticated ? 'Autorizat' : 'Neautorizat');
    await waitFor(() => expect(screen.queryByTitle(BADGE) !== null).toBe(!after.authenticated));
  });

  it('follows the automatic check once the tokens arrive', async () => {
    const { state } = installScreensCore();
    state.answers.get_auth_url = () => ({ url: 'http://127.0.0.1:9/anaf?token=abc', session_token: 'abc' });
    state.answers.poll_token = () => {
      state.tokens[7] = valid;
      return { success: true, message: 'Token primit' };
    };
    await renderAuth();
    fireEvent.click(await screen.findByRole('button', { name: 'Generează link de autorizare' }));
    await screen.findByTitle(BADGE);
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    fireEvent.click(await screen.findByRole('button', { name: 'Verificare automată' }));
    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS));
    await waitFor(() => expect(screen.queryByTitle(BADGE)).toBeNull());
  });
});

describe('banner colour', () => {
  it.each([
    ['Token salvat cu succes', 'green'],
    ['Token obținut cu succes! Autorizarea a fost finalizată.', 'green'],
    ['Eroare: x', 'red'],
    [AUTH_TEXTS.timeout, 'red'],
    ['Folosiți autorizarea prin relay', 'blue'],
  ])('%s is %s', (message, tone) => {
    expect(bannerTone(message)).toBe(tone);
  });
});
