import { useCallback, useEffect, useRef, useState } from 'react';

/** A screen's message area: the last failure or success of an action, each shown only while non-empty. */
export function MessageArea({ error, success }: { error: string; success: string }) {
  return (
    <>
      {error !== '' && (
        <div role="alert" className="rounded border border-red-300 bg-red-50 px-4 py-2 text-sm text-red-800">
          {error}
        </div>
      )}
      {success !== '' && (
        <div role="status" className="rounded border border-green-300 bg-green-50 px-4 py-2 text-sm text-green-800">
          {success}
        </div>
      )}
    </>
  );
}

/** The last outcome of a section's actions: one at a time, the newer replacing the older. */
export type Outcome = { tone: 'error' | 'success'; text: string } | null;

export interface OutcomeState {
  outcome: Outcome;
  ok(text: string): void;
  fail(text: string): void;
  clear(): void;
}

export function useOutcome(): OutcomeState {
  const [outcome, setOutcome] = useState<Outcome>(null);
  const ok = useCallback((text: string) => setOutcome({ tone: 'success', text }), []);
  const fail = useCallback((text: string) => setOutcome({ tone: 'error', text }), []);
  const clear = useCallback(() => setOutcome(null), []);
  return { outcome, ok, fail, clear };
}

/**
 * An outcome drawn where the user acted (beside the form it belongs to): red for an error, green for a success, with
 * "X" to close it. A new text is brought into view, so it is seen even when the form sits low on a long page.
 */
export function OutcomeBox({ outcome, onClose }: { outcome: Outcome; onClose: () => void }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    // Not every engine the tests run on can scroll an element into view.
    if (outcome) box.current?.scrollIntoView?.({ block: 'nearest' });
  }, [outcome]);
  if (!outcome) return null;
  const error = outcome.tone === 'error';
  return (
    <div
      ref={box}
      role={error ? 'alert' : 'status'}
      data-tone={outcome.tone}
      className={`mb-3 flex items-start justify-between gap-3 rounded border px-4 py-2 text-sm ${
        error ? 'border-red-300 bg-red-50 text-red-800' : 'border-green-300 bg-green-50 text-green-800'
      }`}
    >
      <span className="min-w-0 [overflow-wrap:anywhere]">{outcome.text}</span>
      <button type="button" onClick={onClose} className="font-bold" aria-label="Închide mesajul">
        X
      </button>
    </div>
  );
}
