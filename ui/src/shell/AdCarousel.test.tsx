import { act, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { parseAds, safeColour } from '../lib/ads';
import { AdCarousel } from './AdCarousel';

let fetchMock: ReturnType<typeof vi.fn>;

function answer(body: unknown, status = 200) {
  return () => Promise.resolve(new Response(typeof body === 'string' ? body : JSON.stringify(body), { status }));
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(Math, 'random').mockReturnValue(0.5); // every refetch 450 s after the previous answer
  fetchMock = vi.fn();
  vi.stubGlobal('fetch', fetchMock);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function show() {
  const view = render(
    <MemoryRouter initialEntries={['/']}>
      <Routes>
        <Route path="/" element={<AdCarousel />} />
        <Route path="/setari" element={<p>ecranul de setări</p>} />
      </Routes>
    </MemoryRouter>,
  );
  await advance(0);
  return view;
}

const title = () => screen.getByRole('heading').textContent;
const carousel = () => screen.queryByTestId('ad-carousel');

describe('fetching', () => {
  it('stays hidden while the API is unreachable and tries again 300 to 600 s later', async () => {
    fetchMock.mockRejectedValue(new TypeError('Failed to fetch'));
    await show();
    expect(carousel()).toBeNull();
    expect(fetchMock).toHaveBeenCalledWith('https://api.brindavel.ro/api/ads', { credentials: 'omit' });
    await advance(449_999);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['an empty list', answer([])],
    ['an object', answer({ title: 'x' })],
    ['a text that is no JSON', answer('<html>')],
    ['an error status', answer([{ title: 'x' }], 503)],
    ['a list of no objects', answer(['x', 3, null, [1]])],
  ])('ignores %s, keeping what it showed', async (_case, bad) => {
    fetchMock.mockImplementationOnce(bad);
    await show();
    expect(carousel()).toBeNull();

    fetchMock.mockImplementationOnce(answer([{ title: 'Noutăți' }]));
    await advance(450_000);
    expect(title()).toBe('Noutăți');

    fetchMock.mockImplementationOnce(bad);
    await advance(450_000);
    expect(fetchMock).toHaveBeenCalledTimes(3);
    expect(title()).toBe('Noutăți');
  });

  it('goes back to the first slide when a refetch brings fewer than the index shown', async () => {
    fetchMock.mockImplementationOnce(answer([{ title: 'A' }, { title: 'B' }, { title: 'C' }]));
    await show();
    fireEvent.click(screen.getByRole('button', { name: 'Anunțul 3' }));
    expect(title()).toBe('C');
    fetchMock.mockImplementationOnce(answer([{ title: 'D' }, { title: 'E' }]));
    await advance(450_000);
    expect(title()).toBe('D');
  });

  it('stops fetching when it disappears', async () => {
    fetchMock.mockImplementation(answer([{ title: 'A' }]));
    const view = await show();
    view.unmount();
    await advance(700_000);
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });
});

describe('rotation', () => {
  it('keeps each slide for its own time, then returns to the first', async () => {
    fetchMock.mockImplementationOnce(
      answer([{ title: 'A', duration: 2 }, { title: 'B' }, { title: 'C', duration: 10 }]),
    );
    await show();
    expect(title()).toBe('A');
    await advance(1_999);
    expect(title()).toBe('A');
    await advance(1);
    expect(title()).toBe('B');
    await advance(5_999);
    expect(title()).toBe('B');
    await advance(1);
    expect(title()).toBe('C');
    await advance(9_999);
    expect(title()).toBe('C');
    await advance(1);
    expect(title()).toBe('A');
  });

  it.each([
    [0, 6000],
    [-3, 6000],
    ['5', 6000],
    [0.5, 500],
  ])('gives a duration of %j a time of %s ms', async (duration, ms) => {
    fetchMock.mockImplementationOnce(answer([{ title: 'A', duration }, { title: 'B' }]));
    await show();
    await advance(ms - 1);
    expect(title()).toBe('A');
    await advance(1);
    expect(title()).toBe('B');
  });

  it('pauses under the pointer and gives the slide its full time again when it leaves', async () => {
    fetchMock.mockImplementationOnce(answer([{ title: 'A' }, { title: 'B' }]));
    await show();
    await advance(5_000);
    fireEvent.mouseEnter(carousel()!);
    await advance(60_000);
    expect(title()).toBe('A');
    fireEvent.mouseLeave(carousel()!);
    await advance(5_999);
    expect(title()).toBe('A');
    await advance(1);
    expect(title()).toBe('B');
  });

  it('steps with the arrows and dots, each choice getting its full time', async () => {
    fetchMock.mockImplementationOnce(answer([{ title: 'A' }, { title: 'B' }, { title: 'C' }]));
    await show();
    fireEvent.click(screen.getByRole('button', { name: 'Anunțul anterior' }));
    expect(title()).toBe('C');
    fireEvent.click(screen.getByRole('button', { name: 'Anunțul următor' }));
    expect(title()).toBe('A');
    await advance(4_000);
    fireEvent.click(screen.getByRole('button', { name: 'Anunțul 2' }));
    await advance(5_999);
    expect(title()).toBe('B');
  });

  it('keeps a single slide for good', async () => {
    fetchMock.mockImplementationOnce(answer([{ title: 'Singur' }]));
    await show();
    fireEvent.click(screen.getByRole('button', { name: 'Anunțul următor' }));
    await advance(60_000);
    expect(title()).toBe('Singur');
  });
});

describe('slides', () => {
  it('opens an outside link in the system browser and follows an inside one', async () => {
    const shell = vi.fn(async () => null);
    window.__QUORVANE_IPC__ = { invoke: vi.fn(), shell };
    fetchMock.mockImplementationOnce(
      answer([
        { title: 'Afară', linkUrl: 'https://brindavel.ro/noutati?x=1', buttonText: 'Vezi' },
        { title: 'Înăuntru', linkUrl: '/setari' },
      ]),
    );
    await show();
    fireEvent.click(screen.getByTestId('ad-slide'));
    expect(shell).toHaveBeenCalledWith('shell-open:open', { path: 'https://brindavel.ro/noutati?x=1' });
    expect(screen.getByTestId('ad-chip').textContent).toBe('Vezi');

    fireEvent.click(screen.getByRole('button', { name: 'Anunțul 2' }));
    expect(shell).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByTestId('ad-slide'));
    expect(screen.getByText('ecranul de setări')).toBeTruthy();
  });

  it.each([['javascript:alert(1)'], ['//evil.example/x'], ['/\\evil.example'], ['httpx://evil.example']])(
    'treats the link %j as no link at all',
    async (linkUrl) => {
      const shell = vi.fn(async () => null);
      window.__QUORVANE_IPC__ = { invoke: vi.fn(), shell };
      fetchMock.mockImplementationOnce(answer([{ title: 'A', linkUrl, buttonText: 'Hai' }]));
      await show();
      fireEvent.click(screen.getByTestId('ad-slide'));
      expect(shell).not.toHaveBeenCalled();
      expect(screen.queryByTestId('ad-chip')).toBeNull();
      expect(title()).toBe('A');
    },
  );

  it('shows the picture in place of the icon, and the icon when the picture is no web address', async () => {
    fetchMock.mockImplementationOnce(
      answer([
        { title: 'Cu poză', imageUrl: 'https://cdn.brindavel.ro/a.png', icon: 'M4 4h16v16H4z' },
        { title: 'Cu icon', imageUrl: 'ftp://cdn/a.png', icon: 'M4 4h16v16H4z', accentColor: 'teal' },
        { title: 'Icon stricat', icon: '"/><script>alert(1)</script>' },
      ]),
    );
    await show();
    expect(screen.getByRole('img', { name: 'Cu poză' }).getAttribute('src')).toBe('https://cdn.brindavel.ro/a.png');
    expect(screen.queryByTestId('ad-icon')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Anunțul 2' }));
    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.getByTestId('ad-icon').parentElement!.className).toContain('bg-teal-100');
    fireEvent.click(screen.getByRole('button', { name: 'Anunțul 3' }));
    expect(screen.queryByTestId('ad-icon')).toBeNull();
  });

  it('shows no chip without a link, and draws the texts as text', async () => {
    fetchMock.mockImplementationOnce(
      answer([{ title: '<b>Titlu</b>', description: '<img src=x>', buttonText: 'Hai' }]),
    );
    await show();
    expect(title()).toBe('<b>Titlu</b>');
    expect(screen.getByText('<img src=x>')).toBeTruthy();
    expect(screen.queryByTestId('ad-chip')).toBeNull();
  });

  it('uses only colours that read as colours', async () => {
    fetchMock.mockImplementationOnce(
      answer([
        {
          title: 'A',
          description: 'd',
          backgroundColor: 'red;background-image:url(https://evil.example/t.png)',
          textColor: '#ff0000',
          linkUrl: '/setari',
          buttonText: 'Hai',
          buttonColor: 'rgb(1, 2, 3)',
          buttonTextColor: 'url(https://evil.example)',
        },
      ]),
    );
    await show();
    expect(screen.getByTestId('ad-slide').style.backgroundColor).toBe('rgb(248, 250, 252)');
    expect(screen.getByRole('heading').style.color).toBe('rgb(255, 0, 0)');
    expect(screen.getByTestId('ad-chip').style.backgroundColor).toBe('rgb(1, 2, 3)');
    expect(screen.getByTestId('ad-chip').style.color).toBe('rgb(51, 65, 85)');
  });
});

describe('colour texts', () => {
  it.each([
    ['#f8fafc', '#f8fafc'],
    ['#FFF', '#FFF'],
    ['#11223344', '#11223344'],
    ['rgba(0, 0, 0, 0.5)', 'rgba(0, 0, 0, 0.5)'],
    ['hsl(210deg 40% 98%)', 'hsl(210deg 40% 98%)'],
    ['teal', 'teal'],
    ['#ggg', undefined],
    ['red; color: blue', undefined],
    ['url(x)', undefined],
    ['expression(alert(1))', undefined],
    ['var(--x)', undefined],
    ['', undefined],
    [12, undefined],
  ])('%j gives %j', (value, colour) => {
    expect(safeColour(value)).toBe(colour);
  });

  it('drops the elements that are no objects and keeps the others', () => {
    expect(parseAds([null, { title: 'A' }, 'x'])?.map((a) => a.title)).toEqual(['A']);
    expect(parseAds([{}])).toHaveLength(1);
  });
});
