import { useCallback, useEffect, useId, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

// The web view has no text prompt of its own, so a reason (for a cancellation, say) is asked in the page. The dialog
// sits on the body, beside the application's root, and makes every other child of the body inert while it is open:
// neither the mouse nor the keyboard reaches the screen under it.

export interface ReasonDialogOptions {
  title: string;
  /** The text field's label; "Motiv" when left out. */
  label?: string;
  /** The confirming button's text; "Confirmă" when left out. */
  confirmLabel?: string;
}

export interface ReasonDialog {
  /** Opens the dialog; resolves with the text as typed, or null when the user closed it without confirming. */
  ask(options: ReasonDialogOptions): Promise<string | null>;
  /** Render once in the screen; it draws nothing while the dialog is closed. */
  dialog: ReactNode;
}

export function useReasonDialog(): ReasonDialog {
  const [options, setOptions] = useState<ReasonDialogOptions | null>(null);
  const resolver = useRef<((answer: string | null) => void) | null>(null);

  const settle = useCallback((answer: string | null) => {
    const resolve = resolver.current;
    resolver.current = null;
    setOptions(null);
    resolve?.(answer);
  }, []);

  const ask = useCallback((next: ReasonDialogOptions) => {
    // A second question while one is open replaces it; the first counts as closed.
    resolver.current?.(null);
    return new Promise<string | null>((resolve) => {
      resolver.current = resolve;
      setOptions(next);
    });
  }, []);

  // A screen left while its question is open must not leave the caller waiting for ever.
  useEffect(() => () => resolver.current?.(null), []);

  const dialog = options ? <ReasonDialogView options={options} onClose={settle} /> : null;
  return { ask, dialog };
}

function ReasonDialogView({
  options,
  onClose,
}: {
  options: ReasonDialogOptions;
  onClose: (answer: string | null) => void;
}) {
  const [text, setText] = useState('');
  const overlay = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const titleId = useId();
  const fieldId = useId();

  useEffect(() => {
    const own = overlay.current;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const madeInert: Element[] = [];
    for (const element of Array.from(document.body.children)) {
      if (element === own || element.hasAttribute('inert')) continue;
      element.setAttribute('inert', '');
      madeInert.push(element);
    }
    field.current?.focus();
    return () => {
      for (const element of madeInert) element.removeAttribute('inert');
      previous?.focus();
    };
  }, []);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    onClose(text);
  };

  return createPortal(
    <div
      ref={overlay}
      data-testid="reason-dialog"
      className="fixed inset-0 z-[90] flex items-center justify-center bg-black/50"
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.preventDefault();
          onClose(null);
        }
      }}
    >
      <form
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onSubmit={submit}
        className="w-full max-w-md rounded-lg bg-white shadow-xl"
      >
        <div className="flex items-center justify-between border-b px-4 py-3">
          <h2 id={titleId} className="font-semibold text-gray-800">
            {options.title}
          </h2>
          <button
            type="button"
            aria-label="Închide"
            onClick={() => onClose(null)}
            className="rounded px-2 text-lg leading-none text-gray-500 hover:bg-gray-100"
          >
            ×
          </button>
        </div>
        <div className="px-4 py-4">
          <label htmlFor={fieldId} className="mb-1 block text-sm font-medium text-gray-700">
            {options.label ?? 'Motiv'}
          </label>
          <input
            id={fieldId}
            ref={field}
            type="text"
            value={text}
            onChange={(event) => setText(event.target.value)}
            className="w-full rounded border border-gray-300 px-3 py-2 text-sm focus:border-blue-500 focus:outline-none"
          />
        </div>
        <div className="flex justify-end gap-2 border-t px-4 py-3">
          <button
            type="button"
            onClick={() => onClose(null)}
            className="rounded border border-gray-300 px-4 py-2 text-sm text-gray-700 hover:bg-gray-50"
          >
            Anulează
          </button>
          <button type="submit" className="rounded bg-blue-600 px-4 py-2 text-sm text-white hover:bg-blue-700">
            {options.confirmLabel ?? 'Confirmă'}
          </button>
        </div>
      </form>
    </div>,
    document.body,
  );
}
