import { useCallback, useEffect, useState } from 'react';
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
  dirty: boolean;
  /** Put on the form's root as `onInput`: any typing, choosing or ticking inside it counts as a change. */
  onInput: () => void;
  /** After a save: what the form holds is stored. */
  saved: () => void;
  /** Runs `leave` when nothing is lost or the user agrees to lose it. */
  leave: (leave: () => void) => Promise<void>;
}

export function useUnsavedChanges(): UnsavedChanges {
  const [dirty, setDirty] = useState(false);
  useEffect(() => {
    if (!dirty) return;
    const token = {};
    holders.add(token);
    return () => {
      holders.delete(token);
    };
  }, [dirty]);
  const onInput = useCallback(() => setDirty(true), []);
  const saved = useCallback(() => setDirty(false), []);
  const leave = useCallback(
    async (go: () => void) => {
      if (dirty && !(await confirmAction(UNSAVED_QUESTION, UNSAVED_TITLE))) return;
      setDirty(false);
      go();
    },
    [dirty],
  );
  return { dirty, onInput, saved, leave };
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
