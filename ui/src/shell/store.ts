import { create } from 'zustand';
import type { Company } from '../api/types';
import { applyRootFontSize, clampFontSize, readStoredFontSize, writeStoredFontSize } from './fontSize';

// Session and interface state only; data from the core lives in the query cache. Held in memory for one page load:
// a reload starts afresh, so a company with a PIN is locked again.
export interface AppState {
  activeCompany: Company | null;
  sidebarOpen: boolean;
  isPinUnlocked: boolean;
  fontSize: number;
  /**
   * Companies whose token the tax authority refused (expired or revoked before its time), until they are authorized
   * or renewed again: the authorization screen says so instead of "Token valid".
   */
  refusedTokens: Readonly<Record<number, true>>;
  /** Also locks the PIN gate again, even when the same company is set once more. */
  setActiveCompany: (company: Company | null) => void;
  toggleSidebar: () => void;
  setPinUnlocked: (unlocked: boolean) => void;
  /** Clamps into 12..32, persists, applies to the page; a refused write abandons the change. */
  setFontSize: (px: number) => void;
  setTokenRefused: (firmaId: number, refused: boolean) => void;
}

export const useAppStore = create<AppState>()((set) => ({
  activeCompany: null,
  sidebarOpen: true,
  isPinUnlocked: false,
  fontSize: readStoredFontSize(),
  refusedTokens: {},
  setActiveCompany: (company) => set({ activeCompany: company, isPinUnlocked: false }),
  toggleSidebar: () => set((state) => ({ sidebarOpen: !state.sidebarOpen })),
  setPinUnlocked: (unlocked) => set({ isPinUnlocked: unlocked }),
  setFontSize: (px) => {
    const size = clampFontSize(px);
    if (!writeStoredFontSize(size)) return;
    applyRootFontSize(size);
    set({ fontSize: size });
  },
  setTokenRefused: (firmaId, refused) =>
    set((state) => {
      if (Boolean(state.refusedTokens[firmaId]) === refused) return state;
      const refusedTokens = { ...state.refusedTokens };
      if (refused) refusedTokens[firmaId] = true;
      else delete refusedTokens[firmaId];
      return { refusedTokens };
    }),
}));
