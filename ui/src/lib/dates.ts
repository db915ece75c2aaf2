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
