import { useEffect, useId, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useArticleSuggestions } from '../api/queries';
import type { Articol, UnitateMasura } from '../api/types';
import { formatMoney } from './money';
import { useSuggestionKeys } from './suggestionKeys';
import { vatCodeOptions } from './vat';

interface SuggestFieldProps<T> {
  value: string;
  onChange: (text: string) => void;
  onSelect: (item: T) => void;
  /** The suggestions for the text `filter` while the list is `open`; called once per render, it may be a hook. */
  useSuggestions: (filter: string, open: boolean) => readonly T[];
  itemKey: (item: T) => string | number;
  renderItem: (item: T) => ReactNode;
  /** Tailwind max-height class of the list. */
  maxHeightClass: string;
  minWidthPx?: number;
  placeholder?: string;
  className?: string;
  ariaLabel?: string;
}

interface Box {
  top: number;
  left: number;
  width: number;
}

/**
 * A text field with a floating list of suggestions. Every keystroke reaches the caller at once; the list filters by
 * what was typed and follows the field when the page scrolls. The mouse or the keyboard (arrows and Enter) picks a
 * suggestion; Escape and Tab close the list, and Enter never submits the form around the field.
 */
function SuggestField<T>(props: SuggestFieldProps<T>) {
  const { value, onChange, onSelect, useSuggestions, itemKey, renderItem, maxHeightClass, minWidthPx } = props;
  const [filter, setFilter] = useState('');
  const [open, setOpen] = useState(false);
  const [box, setBox] = useState<Box | null>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const listId = useId();

  const found = useSuggestions(filter, open);
  const items = open ? found : [];
  const shown = items.length > 0;

  useLayoutEffect(() => {
    if (!shown) return;
    const place = () => {
      const rect = inputRef.current?.getBoundingClientRect();
      if (rect) setBox({ top: rect.bottom + 2, left: rect.left, width: Math.max(rect.width, minWidthPx ?? 0) });
    };
    place();
    window.addEventListener('scroll', place, true);
    window.addEventListener('resize', place);
    return () => {
      window.removeEventListener('scroll', place, true);
      window.removeEventListener('resize', place);
    };
  }, [shown, minWidthPx]);

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (inputRef.current?.contains(target) || listRef.current?.contains(target)) return;
      setOpen(false);
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [open]);

  const choose = (item: T) => {
    onSelect(item);
    setOpen(false);
    setFilter('');
  };
  const keys = useSuggestionKeys({
    items,
    open,
    setOpen: (next) => {
      if (next) setFilter(value);
      setOpen(next);
    },
    onPick: choose,
  });
  const listRef = keys.listRef;

  return (
    <>
      <input
        ref={inputRef}
        type="text"
        role="combobox"
        aria-expanded={shown}
        aria-controls={shown ? listId : undefined}
        aria-activedescendant={shown && keys.active >= 0 ? `${listId}-${keys.active}` : undefined}
        aria-autocomplete="list"
        value={value}
        placeholder={props.placeholder}
        aria-label={props.ariaLabel}
        autoComplete="off"
        className={props.className ?? 'w-full rounded border border-gray-300 px-2 py-1 text-sm'}
        onKeyDown={keys.onKeyDown}
        onFocus={() => {
          setFilter(value);
          setOpen(true);
        }}
        onChange={(event) => {
          const text = event.target.value;
          onChange(text);
          setFilter(text);
          setOpen(text !== '');
        }}
      />
      {shown &&
        createPortal(
          <ul
            ref={listRef}
            id={listId}
            role="listbox"
            className={`fixed z-50 overflow-y-auto rounded border border-gray-200 bg-white shadow-lg ${maxHeightClass}`}
            style={box ? { top: box.top, left: box.left, width: box.width } : { visibility: 'hidden' }}
          >
            {items.map((item, index) => (
              <li
                key={itemKey(item)}
                id={`${listId}-${index}`}
                role="option"
                aria-selected={index === keys.active}
                className={`flex cursor-pointer items-center justify-between gap-2 px-3 py-1.5 text-sm hover:bg-blue-50 ${
                  index === keys.active ? 'bg-blue-100' : ''
                }`}
                onMouseEnter={() => keys.setActive(index)}
                onMouseDown={(event) => {
                  // The field keeps the focus.
                  event.preventDefault();
                  choose(item);
                }}
              >
                {renderItem(item)}
              </li>
            ))}
          </ul>,
          document.body,
        )}
    </>
  );
}

/** Active units whose code or name contains the filter, in any letter case; no limit. */
export function suggestUnits(units: readonly UnitateMasura[], filter: string): UnitateMasura[] {
  const needle = filter.toLowerCase();
  const blank = filter.trim() === '';
  return units.filter(
    (u) => u.activa && (blank || u.cod.toLowerCase().includes(needle) || u.denumire.toLowerCase().includes(needle)),
  );
}

/** The line's VAT code an article brings, or null when its rate is none of the line choices. */
export function articleVatCode(article: Pick<Articol, 'cota_tva'>): string | null {
  const code = String(article.cota_tva);
  return vatCodeOptions.some((o) => o.value === code) ? code : null;
}

interface AutocompleteProps<T> {
  value: string;
  onChange: (text: string) => void;
  onSelect: (item: T) => void;
  placeholder?: string;
  className?: string;
  ariaLabel?: string;
}

const NO_ARTICLES: readonly Articol[] = [];

/** The active articles of company `firmaId` whose name or code holds the text typed, the first 20 the core finds. */
export function ArticleAutocomplete(props: AutocompleteProps<Articol> & { firmaId: number }) {
  const { firmaId, placeholder = 'Denumire produs/serviciu', ...rest } = props;
  return (
    <SuggestField<Articol>
      {...rest}
      placeholder={placeholder}
      useSuggestions={(filter, open) => {
        const found = useArticleSuggestions(firmaId, filter, undefined, open).data ?? NO_ARTICLES;
        return found.filter((a) => a.activ);
      }}
      itemKey={(a) => a.id}
      maxHeightClass="max-h-[13rem]"
      renderItem={(a) => (
        <>
          <span className="truncate">
            {a.cod ? <span className="mr-1 text-gray-400">[{a.cod}]</span> : null}
            {a.denumire}
          </span>
          <span className="whitespace-nowrap text-xs text-gray-500">
            {formatMoney(a.pret)} / {a.um}
          </span>
        </>
      )}
    />
  );
}

export function UnitAutocomplete(props: AutocompleteProps<UnitateMasura> & { units: readonly UnitateMasura[] }) {
  const { units, ...rest } = props;
  return (
    <SuggestField<UnitateMasura>
      {...rest}
      useSuggestions={(filter, open) => (open ? suggestUnits(units, filter) : [])}
      itemKey={(u) => u.id}
      maxHeightClass="max-h-[12rem]"
      minWidthPx={200}
      renderItem={(u) => (
        <>
          <span className="truncate">{u.denumire}</span>
          <span className="text-xs text-gray-400">{u.cod}</span>
        </>
      )}
    />
  );
}
