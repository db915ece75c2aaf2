// Dates travel as "YYYY-MM-DD" texts and mean local calendar days: they are read as local midnights, never as UTC
// instants, so a day never shifts by the time zone.

const MS_PER_DAY = 86_400_000;

/** The local midnight of the day; nothing is validated, so an out-of-range day rolls over into the next month. */
export function parseIsoDate(text: string): Date {
  const [year, month, day] = text.split('-').map(Number);
  return new Date(year as number, (month as number) - 1, day as number);
}

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

/** DD.MM.YYYY, or "-" for an empty or absent text. */
export function formatDateRo(text: string | null | undefined): string {
  if (!text) return '-';
  const date = parseIsoDate(text);
  if (Number.isNaN(date.getTime())) return '-';
  return `${pad2(date.getDate())}.${pad2(date.getMonth() + 1)}.${String(date.getFullYear()).padStart(4, '0')}`;
}

/** Today's local date as YYYY-MM-DD. */
export function todayIso(now: Date = new Date()): string {
  return `${now.getFullYear()}-${pad2(now.getMonth() + 1)}-${pad2(now.getDate())}`;
}

/**
 * Whole days from a to b, negative when b is earlier. Rounded, because a day across a change of daylight-saving time
 * lasts 23 or 25 hours.
 */
export function daysBetween(a: string, b: string): number {
  return Math.round((parseIsoDate(b).getTime() - parseIsoDate(a).getTime()) / MS_PER_DAY);
}

/** The year of a stored date, or null when the date is missing or unreadable (a file name is then made without). */
export function yearOfIso(text: string | null | undefined): string | null {
  return text && isValidIsoDate(text) ? text.slice(0, 4) : null;
}

/** Month names as the calendar shows them, January first. */
export const ROMANIAN_MONTHS: readonly string[] = [
  'ianuarie',
  'februarie',
  'martie',
  'aprilie',
  'mai',
  'iunie',
  'iulie',
  'august',
  'septembrie',
  'octombrie',
  'noiembrie',
  'decembrie',
];

/** Short day names, Monday first, as a Romanian calendar lays out its weeks. */
export const ROMANIAN_WEEKDAYS: readonly string[] = ['Lu', 'Ma', 'Mi', 'Jo', 'Vi', 'Sâ', 'Du'];

/** Full day names, Sunday first as `Date.getDay` counts. */
const ROMANIAN_DAY_NAMES: readonly string[] = ['duminică', 'luni', 'marți', 'miercuri', 'joi', 'vineri', 'sâmbătă'];

/** "miercuri, 17 decembrie 2026": written by hand, so the words are Romanian whatever the machine's locale. */
export function longDateRo(iso: string): string {
  const date = parseIsoDate(iso);
  if (Number.isNaN(date.getTime())) return '';
  return `${ROMANIAN_DAY_NAMES[date.getDay()]}, ${date.getDate()} ${ROMANIAN_MONTHS[date.getMonth()]} ${date.getFullYear()}`;
}

/** Whether the text is a "YYYY-MM-DD" of a day that exists (no 30 February). */
export function isValidIsoDate(text: string): boolean {
  const match = /^([0-9]{4})-([0-9]{2})-([0-9]{2})$/.exec(text);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  return date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day;
}

/** An instant as the user's clock reads it: "dd.mm.yyyy HH:MM", the one way the interface writes a date with a time. */
export function formatInstantRo(instant: Date): string {
  const day = `${pad2(instant.getDate())}.${pad2(instant.getMonth() + 1)}.${instant.getFullYear()}`;
  return `${day} ${pad2(instant.getHours())}:${pad2(instant.getMinutes())}`;
}

/**
 * A date as typed: "17.12.2026", "7.1.2026", "17/12/2026", "17-12-2026", "17.12.26" (this century) or "2026-12-17".
 * The "YYYY-MM-DD" text of that day, or null when the text names no day that exists.
 */
export function parseTypedDate(raw: string): string | null {
  const text = raw.trim();
  if (isValidIsoDate(text)) return text;
  const match = /^([0-9]{1,2})[./-]([0-9]{1,2})[./-]([0-9]{4}|[0-9]{2})$/.exec(text);
  if (!match) return null;
  const day = Number(match[1]);
  const month = Number(match[2]);
  const year = (match[3] as string).length === 2 ? 2000 + Number(match[3]) : Number(match[3]);
  const iso = `${String(year).padStart(4, '0')}-${pad2(month)}-${pad2(day)}`;
  return isValidIsoDate(iso) ? iso : null;
}

export type DateReading = { ok: true; value: string | null } | { ok: false; message: string };

/**
 * What a screen does before saving a date field whose value is "YYYY-MM-DD", "" when empty, or the unreadable text
 * typed: the date (null for an empty optional field), or the message naming the field.
 */
export function readDateField(value: string, rules: { label: string; optional?: boolean }): DateReading {
  if (value.trim() === '') {
    return rules.optional ? { ok: true, value: null } : { ok: false, message: `Completați câmpul „${rules.label}”.` };
  }
  if (!isValidIsoDate(value)) {
    return { ok: false, message: `„${rules.label}”: „${value.trim()}” nu este o dată. Scrieți ziua ca zz.ll.aaaa.` };
  }
  return { ok: true, value };
}

/** A list filter's date bound as applied: the day typed, or "" (no bound) while the text names no day. */
export function appliedDate(value: string): string {
  return isValidIsoDate(value) ? value : '';
}

/**
 * A stored date or time stamp in the one way the interface writes dates: "dd.mm.yyyy", followed by " HH:MM" when the
 * stamp holds a time. Reads the forms the program keeps: the tax authority's compact "YYYYMMDDHHmm" (or "YYYYMMDD"),
 * "YYYY-MM-DD" with or without a time ("YYYY-MM-DD HH:MM:SS", "YYYY-MM-DDTHH:MM..."), and "dd.mm.yyyy" or
 * "dd/mm/yyyy" with or without one. "-" for an empty or absent text; a text in none of these forms is shown as it is.
 */
export function formatStampRo(text: string | null | undefined): string {
  const t = (text ?? '').trim();
  if (t === '') return '-';
  const forms: [RegExp, (m: RegExpExecArray) => [string, string, string, string?, string?]][] = [
    [/^(\d{4})(\d{2})(\d{2})(?:(\d{2})(\d{2})(?:\d{2})?)?$/, (m) => [m[1]!, m[2]!, m[3]!, m[4], m[5]]],
    [/^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2}))?/, (m) => [m[1]!, m[2]!, m[3]!, m[4], m[5]]],
    [/^(\d{2})[./](\d{2})[./](\d{4})(?:[ T](\d{2}):(\d{2}))?/, (m) => [m[3]!, m[2]!, m[1]!, m[4], m[5]]],
  ];
  for (const [pattern, parts] of forms) {
    const match = pattern.exec(t);
    if (!match) continue;
    const [year, month, day, hour, minute] = parts(match);
    if (!isValidIsoDate(`${year}-${month}-${day}`)) return t;
    const date = `${day}.${month}.${year}`;
    return hour !== undefined && minute !== undefined ? `${date} ${hour}:${minute}` : date;
  }
  return t;
}
