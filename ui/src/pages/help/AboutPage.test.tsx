import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeCore, resetStore } from '../../test/fakeCore';
import { renderAt } from '../../test/renderApp';

const email = () => screen.getByLabelText('Email *') as HTMLInputElement;
const cui = () => screen.getByLabelText('CUI firmă (opțional)') as HTMLInputElement;
const button = () => screen.getByRole('button', { name: /Abonează-mă|Se trimite/ }) as HTMLButtonElement;
const box = () => screen.getByRole('status');

let fetchMock: ReturnType<typeof vi.fn>;

beforeEach(() => {
  resetStore();
  installFakeCore({ activeId: null });
  fetchMock = vi.fn();
  vi.stubGlobal('fetch', fetchMock);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

async function press() {
  fireEvent.click(button());
  await act(async () => {});
}

describe('about page', () => {
  it('shows the application, its version and the maker', async () => {
    await renderAt('/despre');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Despre');
    expect(screen.getByText('Versiunea 1.0.1')).toBeTruthy();
    expect(screen.getByText('100% gratuită')).toBeTruthy();
    expect(screen.getByRole('link', { name: /Scrie pe WhatsApp/ }).getAttribute('href')).toMatch(/^https:\/\//);
    expect(screen.getByText('Realizată de')).toBeTruthy();
  });
});

describe('newsletter', () => {
  it('refuses a blank e-mail without sending anything', async () => {
    await renderAt('/despre');
    fireEvent.change(email(), { target: { value: '   ' } });
    await press();
    expect(box().textContent).toBe('Introduceți adresa de email.');
    expect(box().getAttribute('data-tone')).toBe('error');
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it.each([
    ['  ana@firma.ro  ', ' RO123 ', { email: 'ana@firma.ro', cui: 'RO123' }],
    ['ana@firma.ro', '   ', { email: 'ana@firma.ro' }],
  ])('sends %j with the tax id %j as %j, then empties the fields', async (typedEmail, typedCui, body) => {
    fetchMock.mockResolvedValue(new Response(null, { status: 201 }));
    await renderAt('/despre');
    fireEvent.change(email(), { target: { value: typedEmail } });
    fireEvent.change(cui(), { target: { value: typedCui } });
    await press();
    const [url, init] = fetchMock.mock.calls[0]!;
    expect(url).toBe('https://api.brindavel.ro/api/newsletter/subscribe');
    expect(init).toMatchObject({
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      credentials: 'omit',
    });
    expect(init.body).toBe(JSON.stringify(body));
    expect(box().textContent).toBe('Te-ai abonat cu succes! Vei primi noutăți pe email.');
    expect(box().getAttribute('data-tone')).toBe('success');
    expect([email().value, cui().value]).toEqual(['', '']);

    await press();
    expect(box().textContent).toBe('Introduceți adresa de email.');
  });

  it.each([
    [
      'a refusal with its own message',
      () => Response.json({ message: 'Adresa este deja abonată.' }, { status: 400 }),
      'Adresa este deja abonată.',
      'error',
    ],
    [
      'a refusal whose message says "succes"',
      () => Response.json({ message: 'Abonare fără succes' }, { status: 409 }),
      'Abonare fără succes',
      'success',
    ],
    [
      'a server error page',
      () => new Response('<html>500</html>', { status: 500 }),
      'Eroare la abonare. Încearcă din nou.',
      'error',
    ],
    [
      'an empty message',
      () => Response.json({ message: '' }, { status: 422 }),
      'Eroare la abonare. Încearcă din nou.',
      'error',
    ],
    [
      'a message that is no text',
      () => Response.json({ message: { html: '<b>x</b>' } }, { status: 422 }),
      'Eroare la abonare. Încearcă din nou.',
      'error',
    ],
  ])('shows %s', async (_case, answer, shown, tone) => {
    fetchMock.mockImplementation(async () => answer());
    await renderAt('/despre');
    fireEvent.change(email(), { target: { value: 'ana@firma.ro' } });
    fireEvent.change(cui(), { target: { value: 'RO1' } });
    await press();
    expect(box().textContent).toBe(shown);
    expect(box().getAttribute('data-tone')).toBe(tone);
    expect([email().value, cui().value]).toEqual(['ana@firma.ro', 'RO1']);
  });

  it('reports an unreachable API and keeps the typed values', async () => {
    fetchMock.mockRejectedValue(new TypeError('Load failed'));
    await renderAt('/despre');
    fireEvent.change(email(), { target: { value: 'ana@firma.ro' } });
    await press();
    expect(box().textContent).toBe('Eroare de conexiune. Încearcă din nou.');
    expect(email().value).toBe('ana@firma.ro');
  });

  it('sends once while a request is under way', async () => {
    let answer!: (r: Response) => void;
    fetchMock.mockReturnValue(new Promise<Response>((resolve) => (answer = resolve)));
    await renderAt('/despre');
    fireEvent.change(email(), { target: { value: 'ana@firma.ro' } });
    fireEvent.click(button());
    expect(button().textContent).toBe('Se trimite...');
    expect(button().disabled).toBe(true);
    fireEvent.click(button());
    answer(new Response(null, { status: 200 }));
    await act(async () => {});
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(button().textContent).toBe('Abonează-mă');
  });
});
