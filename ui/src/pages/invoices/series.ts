import type { Serie } from '../../api/types';
import { readNumberField, type FieldReading } from '../../lib/numbers';

/** The largest start the screen sends exactly (Number.MAX_SAFE_INTEGER), written out. */
export const SERIES_START_TOO_LARGE = '„Nr. început” este prea mare: scrieți cel mult 9.007.199.254.740.991.';

/**
 * The number the next document of a series gets: its start (1 when missing, at least 1) before the first document,
 * otherwise the highest number in use + 1. The lists give that highest number as `numar_curent`.
 */
export function nextSeriesNumber(serie: Pick<Serie, 'numar_curent' | 'numar_start'>): number {
  if (serie.numar_curent === 0) return Math.max(serie.numar_start || 1, 1);
  return serie.numar_curent + 1;
}

/**
 * The start number a series is created with: the whole number typed, or 1 for an empty field or 0. A text that is no
 * whole number is refused with its message rather than sent as some other start.
 */
export function seriesStartFrom(text: string): FieldReading {
  const reading = readNumberField(text, { label: 'Nr. început', maxDecimals: 0, allowNegative: true, optional: true });
  if (!reading.ok) return reading;
  // Past this the typed digits no longer reach the core as typed: it would number from some other value.
  if (reading.value !== null && !Number.isSafeInteger(reading.value)) {
    return { ok: false, message: SERIES_START_TOO_LARGE };
  }
  return { ok: true, value: reading.value === null || reading.value === 0 ? 1 : reading.value };
}
