import { useEffect, useId, useRef, useState } from 'react';
import { usePartnerSuggestions } from '../../api/queries';
import type { Partner } from '../../api/types';
import { useSuggestionKeys } from '../../lib/suggestionKeys';

/**
 * A search field over the partners of company `firmaId`: focusing or typing opens the list of the first `limit` the
 * core finds by name or CUI; picking one (mouse, or arrows and Enter) hands it to the caller. `noneLabel` adds a
 * first entry that picks no partner. Enter in the field never submits the form.
 */
export function PartnerSearch({
  id,
  value,
  firmaId,
  limit,
  placeholder,
  noneLabel,
  onType,
  onPick,
}: {
  id: string;
  value: string;
  firmaId: number;
  limit: number;
  placeholder: string;
  noneLabel?: string;
  onType: (text: string) => void;
  onPick: (partner: Partner | null) => void;
}) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: MouseEvent) => {
      if (!box.current?.contains(event.target as Node | null)) setOpen(false);
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [open]);

  const listId = useId();
  const items = usePartnerSuggestions(firmaId, value, limit, open).data ?? [];
  const pick = (partner: Partner | null) => {
    onPick(partner);
    setOpen(false);
  };
  const shown = open && (noneLabel !== undefined || items.length > 0);
  // The "none" entry is the first one the keys move through.
  const entries: (Partner | null)[] = noneLabel !== undefined ? [null, ...items] : items;
  const keys = useSuggestionKeys({ items: entries, open: shown, setOpen, onPick: pick });
  const optionId = (index: number) => `${listId}-${index}`;
  const base = noneLabel !== undefined ? 1 : 0;

  return (
    <div ref={box} className="relative">
      <input
        id={id}
        type="text"
        role="combobox"
        aria-expanded={shown}
        aria-controls={shown ? listId : undefined}
        aria-activedescendant={shown && keys.active >= 0 ? optionId(keys.active) : undefined}
        aria-autocomplete="list"
        autoComplete="off"
        value={value}
        placeholder={placeholder}
        onKeyDown={keys.onKeyDown}
        onFocus={() => setOpen(true)}
        onChange={(e) => {
          onType(e.target.value);
          setOpen(true);
        }}
        className="w-full rounded border border-gray-300 px-2 py-1.5 text-sm"
      />
      {shown && (
        <ul
          ref={keys.listRef}
          id={listId}
          role="listbox"
          className="absolute z-40 mt-1 max-h-60 w-full overflow-y-auto rounded border border-gray-200 bg-white shadow-lg"
        >
          {noneLabel !== undefined && (
            <li
              id={optionId(0)}
              role="option"
              aria-selected={keys.active === 0}
              onMouseDown={(e) => {
                e.preventDefault();
                pick(null);
              }}
              className={`cursor-pointer px-3 py-1.5 text-sm italic text-gray-500 hover:bg-blue-50 ${
                keys.active === 0 ? 'bg-blue-100' : ''
              }`}
            >
              {noneLabel}
            </li>
          )}
          {items.map((p, index) => (
            <li
              key={p.id}
              id={optionId(index + base)}
              role="option"
              aria-selected={keys.active === index + base}
              onMouseDown={(e) => {
                e.preventDefault();
                pick(p);
              }}
              className={`flex cursor-pointer justify-between gap-2 px-3 py-1.5 text-sm hover:bg-blue-50 ${
                keys.active === index + base ? 'bg-blue-100' : ''
              }`}
            >
              <span className="truncate">{p.denumire}</span>
              {p.cui ? <span className="text-xs text-gray-500">{p.cui}</span> : null}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
