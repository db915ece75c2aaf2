import { useEffect, useRef, useState, type KeyboardEvent } from 'react';

/**
 * The keys of a search field with a list of suggestions: ArrowDown opens the list or moves down, ArrowUp moves up,
 * Enter picks the highlighted suggestion, Escape and Tab close the list. Enter never reaches the form around the
 * field, whether or not a suggestion is highlighted: a search field does not submit.
 */
export function useSuggestionKeys<T>({
  items,
  open,
  setOpen,
  onPick,
}: {
  items: readonly T[];
  open: boolean;
  setOpen: (open: boolean) => void;
  onPick: (item: T) => void;
}) {
  const [active, setActive] = useState(-1);
  const listRef = useRef<HTMLUListElement>(null);
  const count = open ? items.length : 0;

  // A changed list (typing, closing) starts again with nothing highlighted.
  useEffect(() => setActive(-1), [open, count]);

  useEffect(() => {
    if (active < 0) return;
    const option = listRef.current?.querySelectorAll('[role="option"]')[active] as HTMLElement | undefined;
    option?.scrollIntoView?.({ block: 'nearest' });
  }, [active]);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    switch (event.key) {
      case 'ArrowDown':
        event.preventDefault();
        if (!open) setOpen(true);
        else if (count > 0) setActive((a) => Math.min(a + 1, count - 1));
        break;
      case 'ArrowUp':
        event.preventDefault();
        if (count > 0) setActive((a) => Math.max(a - 1, 0));
        break;
      case 'Enter': {
        event.preventDefault();
        const item = active >= 0 && active < count ? items[active] : undefined;
        if (item !== undefined) onPick(item);
        break;
      }
      case 'Escape':
        if (open) {
          // The list closes, not the dialog the field may sit in.
          event.preventDefault();
          event.stopPropagation();
          setOpen(false);
        }
        break;
      case 'Tab':
        setOpen(false);
        break;
      default:
        break;
    }
  };

  return { active, setActive, onKeyDown, listRef };
}
