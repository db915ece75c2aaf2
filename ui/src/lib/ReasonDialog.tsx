import { useCallback, useEffect, useId, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { dangerButton, inputClass, secondaryButton, textAreaClass } from './controls';

// The web view has no text prompt of its own, so a reason (for a cancellation, say) is asked in the page. The dialog
// sits on the body, beside the application's root, and makes every other child of the body inert while it is open:
// neither the mouse nor the keyboard reaches the screen under it.

export interface ReasonDialogOptions {
  title: string;
  /** The text field's label; "Motiv" when left out. */
  label?: string;
  /** The acting button's text, naming the act; "Confirmă anulare" when left out. */
  confirmLabel?: string;
  /** A text area of a few lines instead of one line; Enter then breaks the line and the button confirms. */
  multiline?: boolean;
}

/** The button that closes the dialog without acting; "Anulează" would read as the act itself. */
export const REASON_DISMISS_LABEL = 'Renunță';
export const REASON_CONFIRM_LABEL = 'Confirmă anulare';
export const REASON_PLACEHOLDER = 'Motiv...';

export interface ReasonDialog {
  /**
   * Opens the dialog; resolves with the text as typed, or null when the user closed it without confirming. A blank
   * text (white space counts as blank) cannot be confirmed, so an answer always holds a reason.
   */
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
  const field = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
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

  const blank = text.trim() === '';
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!blank) onClose(text);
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
          {options.multiline ? (
            <textarea
              id={fieldId}
              ref={field}
              rows={3}
              value={text}
              placeholder={REASON_PLACEHOLDER}
              onChange={(event) => setText(event.target.value)}
              className={textAreaClass}
            />
          ) : (
            <input
              id={fieldId}
              ref={field}
              type="text"
              value={text}
              placeholder={REASON_PLACEHOLDER}
              onChange={(event) => setText(event.target.value)}
              className={inputClass}
            />
          )}
        </div>
        <div className="flex justify-end gap-2 border-t px-4 py-3">
          <button type="button" onClick={() => onClose(null)} className={secondaryButton}>
            {REASON_DISMISS_LABEL}
          </button>
          <button type="submit" disabled={blank} className={dangerButton}>
            {options.confirmLabel ?? REASON_CONFIRM_LABEL}
          </button>
        </div>
      </form>
    </div>,
    document.body,
  );
}
