import { useLayoutEffect, useRef, useState, type FormEvent, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { companyApi } from '../api/company';
import { errorText } from '../api/invoke';
import { useAppStore } from './store';
import { primaryButton } from '../lib/controls';

export const PIN_WRONG = 'PIN incorect. Încercați din nou.';
export const PIN_FAILED = 'Eroare la verificarea PIN-ului.';
/** How the core's refusal begins while wrong entries make the company wait; shown as the core words it. */
export const PIN_WAIT_START = 'Prea multe încercări greșite.';

/** Keeps the digits alone, in order, and at most six of them. */
export function pinDigits(text: string): string {
  return text.replace(/[^0-9]/g, '').slice(0, 6);
}

function LockIcon() {
  return (
    <svg viewBox="0 0 24 24" className="h-8 w-8" fill="none" stroke="currentColor" strokeWidth={1.8} aria-hidden="true">
      <rect x="5" y="11" width="14" height="10" rx="2" />
      <path d="M8 11V7a4 4 0 018 0v4" strokeLinecap="round" />
    </svg>
  );
}

const FOCUSABLE =
  'input:not([disabled]), button:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

/**
 * While the gate is up, everything else in the page is inert: neither the mouse nor the keyboard reaches it, and it
 * leaves the accessibility tree. Elements added to the page meanwhile (a menu opened in a portal) are made inert as
 * well; only what this gate made inert is given back.
 */
function useEverythingElseInert(gate: RefObject<HTMLElement | null>) {
  useLayoutEffect(() => {
    const own = gate.current;
    if (!own) return;
    const made: Element[] = [];
    const cover = (el: Element) => {
      if (el === own || el.hasAttribute('inert') || el.tagName === 'SCRIPT') return;
      el.setAttribute('inert', '');
      made.push(el);
    };
    Array.from(document.body.children).forEach(cover);
    const observer = new MutationObserver((changes) => {
      for (const change of changes) change.addedNodes.forEach((node) => node instanceof Element && cover(node));
    });
    observer.observe(document.body, { childList: true });
    return () => {
      observer.disconnect();
      made.forEach((el) => el.removeAttribute('inert'));
    };
  }, [gate]);
}

/** Tab and Shift+Tab go round the gate's own controls and never out of it. */
function useFocusKeptIn(gate: RefObject<HTMLElement | null>) {
  useLayoutEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const own = gate.current;
      if (event.key !== 'Tab' || !own) return;
      const items = Array.from(own.querySelectorAll<HTMLElement>(FOCUSABLE));
      event.preventDefault();
      if (items.length === 0) return;
      const at = items.indexOf(document.activeElement as HTMLElement);
      const step = event.shiftKey ? -1 : 1;
      // From outside the gate (the page's body, after a click), the first control, or the last one backwards.
      const next = at < 0 ? (event.shiftKey ? items.length - 1 : 0) : (at + step + items.length) % items.length;
      items[next]?.focus();
    };
    document.addEventListener('keydown', onKeyDown, true);
    return () => document.removeEventListener('keydown', onKeyDown, true);
  }, [gate]);
}

/**
 * Covers the whole window until the active company's PIN is verified. The core holds the PIN and counts the wrong
 * entries: after a few, each further entry waits longer, and an entry made during the wait is refused with the time
 * left, which the gate shows as it comes.
 */
export function PinGate({ firmaId, firmaDenumire }: { firmaId: number; firmaDenumire: string }) {
  const setPinUnlocked = useAppStore((s) => s.setPinUnlocked);
  const [pin, setPin] = useState('');
  const [message, setMessage] = useState('');
  const [verifying, setVerifying] = useState(false);
  const disabled = verifying || pin.length < 4;
  const gate = useRef<HTMLDivElement>(null);
  useEverythingElseInert(gate);
  useFocusKeptIn(gate);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (disabled) return;
    setVerifying(true);
    setMessage('');
    try {
      if (await companyApi.verifyPin(firmaId, pin)) {
        setPinUnlocked(true);
      } else {
        setMessage(PIN_WRONG);
        setPin('');
      }
    } catch (reason) {
      const text = errorText(reason);
      setMessage(text.startsWith(PIN_WAIT_START) ? text : PIN_FAILED);
    } finally {
      setVerifying(false);
    }
  };

  // Drawn straight into the page's body, above and beside everything else, on an opaque backdrop: nothing of the
  // locked company shows through it.
  return createPortal(
    <div
      ref={gate}
      data-testid="pin-gate"
      role="dialog"
      aria-modal="true"
      aria-label="Firmă protejată cu PIN"
      // A click on the backdrop would take the focus from the PIN field to nowhere.
      onMouseDown={(event) => event.target === event.currentTarget && event.preventDefault()}
      className="fixed inset-0 z-[100] flex items-center justify-center bg-slate-900"
    >
      <form onSubmit={submit} className="w-full max-w-sm rounded-xl bg-white p-8 text-center shadow-2xl">
        <div className="mx-auto mb-4 flex h-16 w-16 items-center justify-center rounded-full bg-blue-100 text-blue-600">
          <LockIcon />
        </div>
        <h2 className="text-xl font-bold text-gray-900">Firmă protejată cu PIN</h2>
        <p className="mt-1 truncate text-sm text-gray-600" title={firmaDenumire}>
          {firmaDenumire}
        </p>
        <label className="mt-6 block text-sm font-medium text-gray-700">
          Introduceți PIN-ul
          <input
            type="password"
            inputMode="numeric"
            autoComplete="off"
            autoFocus
            placeholder="----"
            value={pin}
            onChange={(event) => {
              setPin(pinDigits(event.target.value));
              setMessage('');
            }}
            className="mt-2 block w-full rounded border border-gray-300 px-3 py-2 text-center text-2xl tracking-[0.5em]"
          />
        </label>
        {message !== '' && <p className="mt-3 text-sm text-red-600">{message}</p>}
        <button type="submit" disabled={disabled} className={`${primaryButton} mt-6 w-full`}>
          {verifying ? 'Se verifică...' : 'Deblocare'}
        </button>
      </form>
    </div>,
    document.body,
  );
}
