import { act, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BUNDLE_START_FALLBACK_MS, PRERENDERED_PATH, pageScript, renderFirstScreen } from './prerender';
import { FONT_SIZE_KEY, readStoredFontSize } from './shell/fontSize';

const ENTRY = '/assets/index-test.js';

// index.html as the build writes it: the first screen's markup in #root, then the page script.
function loadPage(path: string) {
  window.history.replaceState(null, '', path);
  document.head.innerHTML = '';
  document.body.innerHTML = `<div id="root">${renderFirstScreen()}</div>`;
  new Function(pageScript(ENTRY))();
}

const startedBundles = () =>
  Array.from(document.head.querySelectorAll('script')).map((s) => [s.type, s.getAttribute('src')]);

async function startBundle() {
  vi.resetModules();
  await act(async () => {
    await import('./main');
  });
}

afterEach(() => {
  window.history.replaceState(null, '', '/');
  document.documentElement.style.fontSize = '';
  vi.restoreAllMocks();
});

describe('the first screen written into index.html', () => {
  it('is the frame with its navigation and the dashboard', () => {
    loadPage(PRERENDERED_PATH);
    const root = document.getElementById('root')!;
    expect(root.querySelector('[data-testid="app-layout"] [data-testid="sidebar"] nav')?.textContent).toContain(
      'Acasă',
    );
    expect(root.querySelector('header select[aria-label="Firma activă"]')).not.toBeNull();
    expect(root.querySelector('main [data-screen="DashboardPage"]')).not.toBeNull();
  });

  it('is taken over by the bundle as it is: same nodes, same markup, no mismatch reported', async () => {
    const errors = vi.spyOn(console, 'error');
    // Commands stay unanswered, so the screen stays as it was first drawn.
    window.__QUORVANE_IPC__ = { invoke: () => new Promise(() => {}) };
    loadPage(PRERENDERED_PATH);
    const root = document.getElementById('root')!;
    const markup = root.innerHTML;
    const sidebar = root.querySelector('[data-testid="sidebar"]');
    await startBundle();
    expect(errors).not.toHaveBeenCalled();
    expect(root.querySelector('[data-testid="sidebar"]')).toBe(sidebar);
    expect(root.innerHTML).toBe(markup);
  });

  it('is dropped at another route, which the bundle then draws afresh', async () => {
    window.__QUORVANE_IPC__ = { invoke: () => new Promise(() => {}) };
    loadPage('/despre');
    const root = document.getElementById('root')!;
    expect(root.childNodes).toHaveLength(0);
    await startBundle();
    await waitFor(() => expect(root.querySelector('main [data-screen="AboutPage"]')).not.toBeNull());
  });

  it('starts the bundle once, after the first frame is drawn, or after a while when no frame comes', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'requestAnimationFrame'] });
    try {
      loadPage(PRERENDERED_PATH);
      expect(startedBundles()).toEqual([]);
      vi.advanceTimersToNextFrame();
      expect(startedBundles()).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(startedBundles()).toEqual([['module', ENTRY]]);
      vi.advanceTimersByTime(BUNDLE_START_FALLBACK_MS);
      expect(startedBundles()).toEqual([['module', ENTRY]]);

      // A window that draws no frame (hidden at start).
      const frame = window.requestAnimationFrame;
      window.requestAnimationFrame = () => 0;
      loadPage(PRERENDERED_PATH);
      window.requestAnimationFrame = frame;
      vi.advanceTimersByTime(BUNDLE_START_FALLBACK_MS - 1);
      expect(startedBundles()).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(startedBundles()).toEqual([['module', ENTRY]]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('starts the bundle at once at another route, which has nothing to show first', () => {
    loadPage('/facturi');
    expect(startedBundles()).toEqual([['module', ENTRY]]);
  });

  it.each([null, '', '  ', '16', '20', '13.5', '8', '40', 'abc', 'Infinity', '-3'])(
    'applies the stored text size %j exactly as the bundle reads it',
    (stored) => {
      if (stored !== null) localStorage.setItem(FONT_SIZE_KEY, stored);
      loadPage(PRERENDERED_PATH);
      const px = readStoredFontSize();
      expect(document.documentElement.style.fontSize).toBe(px === 16 ? '' : `${px}px`);
    },
  );
});
