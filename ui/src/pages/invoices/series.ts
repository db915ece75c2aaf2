import type { Serie } from '../../api/types';

/**
 * The number the next document of a series gets: its start (1 when missing, at least 1) before the first document,
 * otherwise the highest number in use + 1. The lists give that highest number as `numar_curent`.
 */
export function nextSeriesNumber(serie: Pick<Serie, 'numar_curent' | 'numar_start'>): number {
  if (serie.numar_curent === 0) return Math.max(serie.numar_start || 1, 1);
  return serie.numar_curent + 1;
}

/** The start number a series is created with: the field's number, or 1 for an empty field, 0 or no number at all. */
export function seriesStartFrom(text: string): number {
  const value = Number(text);
  return Number.isNaN(value) || value === 0 ? 1 : value;
}
