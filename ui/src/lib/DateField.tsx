import { FieldMessage } from './FieldMessage';
import { useEffect, useRef, useState } from 'react';
import {
  formatDateRo,
  isValidIsoDate,
  longDateRo,
  parseIsoDate,
  parseTypedDate,
  readDateField,
  ROMANIAN_MONTHS,
  ROMANIAN_WEEKDAYS,
  todayIso,
} from './dates';

/** What the field hands the screen for a text: the day's "YYYY-MM-DD", "" when empty, else the text itself. */
function valueOfText(text: string): string {
  if (text.trim() === '') return '';
  return parseTypedDate(text) ?? text;
}

function textOfValue(value: string): string {
  return isValidIsoDate(value) ? formatDateRo(value) : value;
}

function isoOf(year: number, month: number, day: number): string {
  return `${year}-${String(month + 1).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

/**
 * A date typed and shown as dd.mm.yyyy, with a calendar in Romanian (month and day names written here, never taken
 * from the machine's locale). The screen keeps "YYYY-MM-DD", "" for an empty field, or the unreadable text typed, and
 * checks it with `readDateField` before saving, so a half-typed date is never saved as some other day.
 */
export function DateField({
  id,
  value,
  onChange,
  ariaLabel,
  label,
  className = 'w-full rounded border border-gray-300 px-2 py-1.5 text-sm',
  disabled,
}: {
  id?: string;
  value: string;
  onChange: (value: string) => void;
  ariaLabel?: string;
  /** With a label, a text that names no day is marked once the field is left, with the message that names it. */
  label?: string;
  className?: string;
  disabled?: boolean;
}) {
  // The text shown and the value it was shown for. A value set from outside (a stored record arriving, a reset)
  // replaces the text during the same render, so the field never shows an older day than the screen holds.
  const [shown, setShown] = useState(() => ({ value, text: textOfValue(value) }));
  let text = shown.text;
  if (shown.value !== value) {
    text = valueOfText(shown.text) === value ? shown.text : textOfValue(value);
    setShown({ value, text });
  }
  const setText = (next: string) => setShown({ value: valueOfText(next), text: next });
  const [open, setOpen] = useState(false);
  const [left, setLeft] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const reading = label === undefined ? null : readDateField(value, { label, optional: true });
  const message = left && reading !== null && !reading.ok ? reading.message : '';
  const messageId = id ? `${id}-mesaj` : undefined;

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: MouseEvent) => {
      if (!box.current?.contains(event.target as Node | null)) setOpen(false);
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [open]);

  const shownDay = parseIsoDate(isValidIsoDate(value) ? value : todayIso());
  const [month, setMonth] = useState({ year: shownDay.getFullYear(), month: shownDay.getMonth() });
  const openCalendar = () => {
    setMonth({ year: shownDay.getFullYear(), month: shownDay.getMonth() });
    setOpen((o) => !o);
  };
  const pick = (iso: string) => {
    setShown({ value: iso, text: formatDateRo(iso) });
    onChange(iso);
    setOpen(false);
  };
  const step = (delta: number) =>
    setMonth((m) => {
      const d = new Date(m.year, m.month + delta, 1);
      return { year: d.getFullYear(), month: d.getMonth() };
    });

  const first = new Date(month.year, month.month, 1);
  const lead = (first.getDay() + 6) % 7; // Monday first
  const daysInMonth = new Date(month.year, month.month + 1, 0).getDate();
  const cells: (number | null)[] = [
    ...Array.from({ length: lead }, () => null),
    ...Array.from({ length: daysInMonth }, (_, i) => i + 1),
  ];
  const today = todayIso();

  return (
    <div ref={box} className="relative flex items-stretch gap-1">
      <input
        id={id}
        type="text"
        inputMode="numeric"
        autoComplete="off"
        placeholder="zz.ll.aaaa"
        value={text}
        disabled={disabled}
        aria-label={ariaLabel}
        title={isValidIsoDate(value) ? longDateRo(value) : undefined}
        aria-invalid={message !== '' ? true : undefined}
        aria-describedby={message !== '' ? messageId : undefined}
        className={`${className} ${message !== '' ? 'border-red-500' : ''}`}
        onChange={(e) => {
          setLeft(false);
          setText(e.target.value);
          onChange(valueOfText(e.target.value));
        }}
        onBlur={() => {
          setLeft(true);
          if (isValidIsoDate(value)) setShown({ value, text: formatDateRo(value) });
        }}
        onKeyDown={(e) => {
          if (e.key === 'Escape' && open) {
            e.stopPropagation();
            setOpen(false);
          }
        }}
      />
      <button
        type="button"
        disabled={disabled}
        aria-label="Alege data din calendar"
        aria-expanded={open}
        className="rounded border border-gray-300 px-2 text-sm text-gray-600 hover:bg-gray-50"
        onClick={openCalendar}
      >
        ▾
      </button>
      {message !== '' && <FieldMessage id={messageId} text={message} />}
      {open && (
        <div
          role="dialog"
          aria-label="Calendar"
          className="absolute left-0 top-full z-50 mt-1 w-64 rounded border border-gray-200 bg-white p-2 text-sm shadow-lg"
          onKeyDown={(e) => {
            if (e.key === 'Escape') {
              e.stopPropagation();
              setOpen(false);
            }
          }}
        >
          <div className="mb-1 flex items-center justify-between">
            <button
              type="button"
              aria-label="Luna anterioară"
              className="rounded px-2 hover:bg-gray-100"
              onClick={() => step(-1)}
            >
              ‹
            </button>
            <span className="font-medium">
              {ROMANIAN_MONTHS[month.month]} {month.year}
            </span>
            <button
              type="button"
              aria-label="Luna următoare"
              className="rounded px-2 hover:bg-gray-100"
              onClick={() => step(1)}
            >
              ›
            </button>
          </div>
          <div className="grid grid-cols-7 gap-0.5 text-center">
            {ROMANIAN_WEEKDAYS.map((d) => (
              <span key={d} className="text-xs text-gray-500">
                {d}
              </span>
            ))}
            {cells.map((day, i) => {
              if (day === null) return <span key={`gol-${i}`} />;
              const iso = isoOf(month.year, month.month, day);
              const chosen = iso === value;
              return (
                <button
                  key={iso}
                  type="button"
                  aria-label={longDateRo(iso)}
                  aria-pressed={chosen}
                  className={`rounded py-0.5 hover:bg-blue-50 ${chosen ? 'bg-blue-600 text-white hover:bg-blue-700' : ''} ${
                    iso === today && !chosen ? 'font-semibold text-blue-700' : ''
                  }`}
                  onClick={() => pick(iso)}
                >
                  {day}
                </button>
              );
            })}
          </div>
        </div>
      )}
    </div>
  );
}
