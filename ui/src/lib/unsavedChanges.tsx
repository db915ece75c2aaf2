import { useCallback, useEffect, useRef } from 'react';
import { useNavigate } from 'react-router-dom';
import { confirmAction } from './confirm';

// A form the user typed into holds work that exists nowhere else yet. Leaving it (a link of the sidebar, its own
// "Ieșire", a switch of the active company that closes it) asks first. The forms register here while they hold typed
// changes; the guard in the frame asks before any link of the page is followed, the header before it switches.

export const UNSAVED_QUESTION = 'Ai modificări nesalvate. Dacă ieși acum, se pierd. Ieși fără să salvezi?';
export const UNSAVED_TITLE = 'Modificări nesalvate';

interface Holder {
  /** The form is closed or started afresh when the active company changes. */
  companyBound: boolean;
}

const holders = new Set<Holder>();

/** What a leave would drop: every form on a link; on a company switch only the forms that switch closes. */
export type Leaving = 'page' | 'company';

const dropped = (leaving: Leaving) => [...holders].filter((holder) => leaving === 'page' || holder.companyBound);

export function hasUnsavedChanges(leaving: Leaving = 'page'): boolean {
  return dropped(leaving).length > 0;
}

/**
 * True when there is nothing to lose or the user agreed to lose it; the changes agreed to be lost are then no longer
 * held, so the next leave does not ask again for them.
 */
export async function confirmDiscard(leaving: Leaving = 'page'): Promise<boolean> {
  if (!hasUnsavedChanges(leaving)) return true;
  if (!(await confirmAction(UNSAVED_QUESTION, UNSAVED_TITLE))) return false;
  for (const holder of dropped(leaving)) holders.delete(holder);
  return true;
}

export interface UnsavedChanges {
  /**
   * Put on the form's root as `onInput` (or call it on each change): any typing, choosing or ticking inside it counts
   * as a change.
   */
  onInput: () => void;
  /** After a save: what the form holds is stored. */
  saved: () => void;
  /** Runs `leave` when nothing is lost or the user agrees to lose it. */
  leave: (leave: () => void) => Promise<void>;
}

/**
 * `companyBound`: whether a switch of the active company closes the form (and so would drop what it holds). A form
 * that stays open across a switch, editing a record of its own company, is not asked about on a switch.
 */
export function useUnsavedChanges({ companyBound = true }: { companyBound?: boolean } = {}): UnsavedChanges {
  // Held outside React's state: marking the form changed must not render it in the middle of the user's action. A
  // choice in a list fires "input" and then "change"; a render between the two puts the controlled list back on the
  // value the screen still holds, and "change" then reads that old value, so the first choice made in a clean form
  // (right after a save, or before anything was typed) was lost.
  const token = useRef<Holder | null>(null);
  const bound = useRef(companyBound);
  bound.current = companyBound;
  const mounted = useRef(false);
  const clear = useCallback(() => {
    if (token.current) holders.delete(token.current);
    token.current = null;
  }, []);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      clear();
    };
  }, [clear]);
  const onInput = useCallback(() => {
    // A change arriving after the form is gone (an answer to a lookup it sent) holds nothing anyone could lose.
    if (!mounted.current) return;
    // A leave the user agreed to elsewhere (a link, the header) may have let go of this form's changes while the form
    // stayed: what is typed next is held again.
    if (token.current && holders.has(token.current)) return;
    token.current = { companyBound: bound.current };
    holders.add(token.current);
  }, []);
  const leave = useCallback(
    async (go: () => void) => {
      if (token.current && holders.has(token.current) && !(await confirmAction(UNSAVED_QUESTION, UNSAVED_TITLE)))
        return;
      clear();
      go();
    },
    [clear],
  );
  return { onInput, saved: clear, leave };
}

/**
 * Rendered once in the frame: a click on a link of the interface while a form holds typed changes is held back until
 * the user agrees to leave, then followed.
 */
export function UnsavedChangesGuard() {
  const navigate = useNavigate();
  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      if (!hasUnsavedChanges() || event.defaultPrevented || event.button !== 0) return;
      if (event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
      const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
      if (!(link instanceof HTMLAnchorElement) || (link.target !== '' && link.target !== '_self')) return;
      const url = new URL(link.href, window.location.href);
      if (url.origin !== window.location.origin) return;
      event.preventDefault();
      event.stopPropagation();
      void confirmDiscard().then((yes) => {
        if (yes) navigate(url.pathname + url.search + url.hash);
      });
    };
    // The capture phase comes before the router's own handler on the link.
    document.addEventListener('click', onClick, true);
    return () => document.removeEventListener('click', onClick, true);
  }, [navigate]);
  return null;
}
