import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

// The menu of a table row, drawn above the page (a portal on the body), so no scroll box of a table clips it. It
// opens under its button, or above it when the entries would pass the window's lower edge there; failing both, it
// keeps inside the window. The button toggles it; a press outside, a scroll, a resize or Escape closes it.

const GAP_PX = 4;
const EDGE_PX = 4;

export interface MenuPlace {
  top: number;
  left: number;
}

/** Where a panel of the given size goes beside a button's box, inside a window of the given size. */
export function placeMenu(
  button: { top: number; bottom: number; right: number },
  panel: { width: number; height: number },
  windowSize: { width: number; height: number },
): MenuPlace {
  const below = button.bottom + GAP_PX;
  const above = button.top - GAP_PX - panel.height;
  let top: number;
  if (below + panel.height <= windowSize.height - EDGE_PX) top = below;
  else if (above >= EDGE_PX) top = above;
  else top = Math.max(EDGE_PX, windowSize.height - EDGE_PX - panel.height);
  const left = Math.min(
    Math.max(EDGE_PX, button.right - panel.width),
    Math.max(EDGE_PX, windowSize.width - EDGE_PX - panel.width),
  );
  return { top, left };
}

export interface RowMenuProps {
  /** The button's accessible name. */
  label: string;
  /** What the button shows; three vertical dots by default. */
  button?: ReactNode;
  buttonClassName?: string;
  buttonTitle?: string;
  disabled?: boolean;
  /** Tailwind width class of the panel. */
  widthClass?: string;
  /** The entries; each calls `close` (or leaves through a link) when chosen. */
  children: (close: () => void) => ReactNode;
  /** Extra attributes for the button, for tests and screens that find it. */
  buttonData?: Record<string, string | number>;
}

export function RowMenu({
  label,
  button,
  buttonClassName = 'rounded px-2 py-1 text-gray-600 hover:bg-gray-200 disabled:opacity-50',
  buttonTitle,
  disabled,
  widthClass = 'w-48',
  children,
  buttonData,
}: RowMenuProps) {
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<MenuPlace | null>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const close = () => {
    setOpen(false);
    setPlace(null);
  };

  useLayoutEffect(() => {
    if (!open) return;
    const shut = () => {
      setOpen(false);
      setPlace(null);
    };
    const pressed = (event: MouseEvent) => {
      const target = event.target as Node;
      if (buttonRef.current?.contains(target) || panel.current?.contains(target)) return;
      shut();
    };
    // A scroll anywhere but inside the panel moves the button away from it.
    const scrolled = (event: Event) => {
      if (panel.current && event.target instanceof Node && panel.current.contains(event.target)) return;
      shut();
    };
    const key = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        shut();
        buttonRef.current?.focus();
      }
    };
    document.addEventListener('mousedown', pressed);
    document.addEventListener('keydown', key);
    window.addEventListener('scroll', scrolled, true);
    window.addEventListener('resize', shut);
    return () => {
      document.removeEventListener('mousedown', pressed);
      document.removeEventListener('keydown', key);
      window.removeEventListener('scroll', scrolled, true);
      window.removeEventListener('resize', shut);
    };
  }, [open]);

  // Placed once its size is known: drawn hidden first, then moved where all of it shows.
  useLayoutEffect(() => {
    if (!open || !panel.current || !buttonRef.current) return;
    const b = buttonRef.current.getBoundingClientRect();
    setPlace(
      placeMenu(
        b,
        { width: panel.current.offsetWidth, height: panel.current.offsetHeight },
        { width: window.innerWidth, height: window.innerHeight },
      ),
    );
  }, [open]);

  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        aria-label={label}
        title={buttonTitle}
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={disabled}
        onClick={() => (open ? close() : setOpen(true))}
        className={buttonClassName}
        {...Object.fromEntries(Object.entries(buttonData ?? {}).map(([k, v]) => [`data-${k}`, v]))}
      >
        {button ?? (
          <svg viewBox="0 0 4 16" className="h-4 w-1" fill="currentColor" aria-hidden="true">
            <circle cx="2" cy="2" r="1.5" />
            <circle cx="2" cy="8" r="1.5" />
            <circle cx="2" cy="14" r="1.5" />
          </svg>
        )}
      </button>
      {open &&
        createPortal(
          <div
            ref={panel}
            role="menu"
            aria-label={label}
            style={{ top: place?.top ?? 0, left: place?.left ?? 0, visibility: place ? 'visible' : 'hidden' }}
            className={`fixed z-50 max-h-[calc(100vh-8px)] overflow-y-auto rounded-md border border-gray-200 bg-white py-1 text-left text-sm shadow-lg ${widthClass}`}
          >
            {children(close)}
          </div>,
          document.body,
        )}
    </>
  );
}
