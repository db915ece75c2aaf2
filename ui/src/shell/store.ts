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
  /** Also locks the PIN gate again, even when the same company is set once more. */
  setActiveCompany: (company: Company | null) => void;
  toggleSidebar: () => void;
  setPinUnlocked: (unlocked: boolean) => void;
  /** Clamps into 12..32, persists, applies to the page; a refused write abandons the change. */
  setFontSize: (px: number) => void;
}

export const useAppStore = create<AppState>()((set) => ({
  activeCompany: null,
  sidebarOpen: true,
  isPinUnlocked: false,
  fontSize: readStoredFontSize(),
  setActiveCompany: (company) => set({ activeCompany: company, isPinUnlocked: false }),
  toggleSidebar: () => set((state) => ({ sidebarOpen: !state.sidebarOpen })),
  setPinUnlocked: (unlocked) => set({ isPinUnlocked: unlocked }),
  setFontSize: (px) => {
    const size = clampFontSize(px);
    if (!writeStoredFontSize(size)) return;
    applyRootFontSize(size);
    set({ fontSize: size });
  },
}));
