import { useCallback, useEffect, useRef } from 'react';
import { useNavigate } from 'react-router-dom';
import { confirmAction } from './confirm';

// A form the user typed into holds work that exists nowhere else yet. Leaving it (a link of the sidebar, its own
// "Ieșire") asks first. The forms register here while they hold typed changes; the guard in the frame asks before any
// link of the page is followed.

export const UNSAVED_QUESTION = 'Ai modificări nesalvate. Dacă ieși acum, se pierd. Ieși fără să salvezi?';
export const UNSAVED_TITLE = 'Modificări nesalvate';

const holders = new Set<object>();

export function hasUnsavedChanges(): boolean {
  return holders.size > 0;
}

/** True when there is nothing to lose or the user agreed to lose it. */
export async function confirmDiscard(): Promise<boolean> {
  if (!hasUnsavedChanges()) return true;
  return confirmAction(UNSAVED_QUESTION, UNSAVED_TITLE);
}

export interface UnsavedChanges {
  /** Put on the form's root as `onInput`: any typing, choosing or ticking inside it counts as a change. */
  onInput: () => void;
  /** After a save: what the form holds is stored. */
  saved: () => void;
  /** Runs `leave` when nothing is lost or the user agrees to lose it. */
  leave: (leave: () => void) => Promise<void>;
}

export function useUnsavedChanges(): UnsavedChanges {
  // Held outside React's state: marking the form changed must not render it in the middle of the user's action. A
  // choice in a list fires "input" and then "change"; a render between the two puts the controlled list back on the
  // value the screen still holds, and "change" then reads that old value, so the first choice made in a clean form
  // (right after a save, or before anything was typed) was lost.
  const token = useRef<object | null>(null);
  const clear = useCallback(() => {
    if (token.current) holders.delete(token.current);
    token.current = null;
  }, []);
  useEffect(() => clear, [clear]);
  const onInput = useCallback(() => {
    if (token.current) return;
    token.current = {};
    holders.add(token.current);
  }, []);
  const leave = useCallback(
    async (go: () => void) => {
      if (token.current && !(await confirmAction(UNSAVED_QUESTION, UNSAVED_TITLE))) return;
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
        if (!yes) return;
        holders.clear();
        navigate(url.pathname + url.search + url.hash);
      });
    };
    // The capture phase comes before the router's own handler on the link.
    document.addEventListener('click', onClick, true);
    return () => document.removeEventListener('click', onClick, true);
  }, [navigate]);
  return null;
}
