import { afterEach, describe, expect, it, vi } from 'vitest';
import { company } from '../test/fixtures';
import { FONT_SIZE_KEY, readStoredFontSize } from './fontSize';

// The store reads the stored size when its module loads, as at the start of the page: each test loads it afresh.
async function freshStore() {
  vi.resetModules();
  return (await import('./store')).useAppStore;
}

afterEach(() => {
  vi.restoreAllMocks();
  document.documentElement.style.fontSize = '';
});

describe('stored text size', () => {
  it.each([
    ['absent', null, 16],
    ['empty', '', 16],
    ['letters', 'mare', 16],
    ['above the range', '40', 32],
    ['below the range', '8', 12],
    ['a fraction', '13.5', 13.5],
    ['in range', '18', 18],
    ['the bounds', '32', 32],
  ])('reads %s as its size', (_case, stored, expected) => {
    if (stored !== null) localStorage.setItem(FONT_SIZE_KEY, stored);
    expect(readStoredFontSize()).toBe(expected);
  });

  it('reads 16 when the storage itself fails', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(readStoredFontSize()).toBe(16);
  });

  it('starts the store from the stored entry by the same rule', async () => {
    localStorage.setItem(FONT_SIZE_KEY, '40');
    expect((await freshStore()).getState().fontSize).toBe(32);
  });
});

describe('setFontSize', () => {
  it.each([
    [10, 12],
    [99, 32],
    [17, 17],
    [13.5, 13.5],
  ])('given %s stores, applies and keeps %s', async (px, expected) => {
    const store = await freshStore();
    store.getState().setFontSize(px);
    expect(localStorage.getItem(FONT_SIZE_KEY)).toBe(String(expected));
    expect(document.documentElement.style.fontSize).toBe(`${expected}px`);
    expect(store.getState().fontSize).toBe(expected);
  });

  it('survives a reload of the page', async () => {
    (await freshStore()).getState().setFontSize(20);
    expect((await freshStore()).getState().fontSize).toBe(20);
  });

  it('abandons the change when the storage refuses the write', async () => {
    localStorage.setItem(FONT_SIZE_KEY, '18');
    const store = await freshStore();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    store.getState().setFontSize(24);
    expect(store.getState().fontSize).toBe(18);
    expect(document.documentElement.style.fontSize).toBe('');
    expect(localStorage.getItem(FONT_SIZE_KEY)).toBe('18');
  });
});

describe('session state', () => {
  it('starts with no company, the sidebar open and the PIN gate closed', async () => {
    const { activeCompany, sidebarOpen, isPinUnlocked } = (await freshStore()).getState();
    expect({ activeCompany, sidebarOpen, isPinUnlocked }).toEqual({
      activeCompany: null,
      sidebarOpen: true,
      isPinUnlocked: false,
    });
  });

  it('locks the PIN gate again whenever a company is set, the same one included', async () => {
    const store = await freshStore();
    const alfa = company();
    store.getState().setActiveCompany(alfa);
    store.getState().setPinUnlocked(true);
    store.getState().setActiveCompany(alfa);
    expect(store.getState().activeCompany).toBe(alfa);
    expect(store.getState().isPinUnlocked).toBe(false);

    store.getState().setPinUnlocked(true);
    store.getState().setActiveCompany(null);
    expect(store.getState().activeCompany).toBeNull();
    expect(store.getState().isPinUnlocked).toBe(false);
  });

  it('toggles the sidebar and leaves the other fields as they were', async () => {
    const store = await freshStore();
    store.getState().setActiveCompany(company());
    store.getState().toggleSidebar();
    expect(store.getState().sidebarOpen).toBe(false);
    expect(store.getState().activeCompany?.id).toBe(7);
    store.getState().toggleSidebar();
    expect(store.getState().sidebarOpen).toBe(true);
  });
});
