import type { Serie } from '../../api/types';
import { readNumberField, type FieldReading } from '../../lib/numbers';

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
  return { ok: true, value: reading.value === null || reading.value === 0 ? 1 : reading.value };
}
