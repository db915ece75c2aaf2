import type { Content, Watermark } from 'pdfmake/interfaces';
import { formatDateRo } from '../lib/dates';

// A cancelled document must never pass for a valid one once printed: it carries "ANULATĂ" across every page and, at
// its head, the day of the cancellation.

/** The cancellation date as dd.mm.yyyy; the stored value is "YYYY-MM-DD HH:MM:SS" (or a date alone). */
function cancelledOn(dataAnulare: string | null | undefined): string | null {
  if (!dataAnulare) return null;
  const day = formatDateRo(dataAnulare.slice(0, 10));
  return day === '-' ? null : day;
}

export interface CancelledMark {
  watermark: Watermark;
  banner: Content;
}

export function cancelledMark(dataAnulare: string | null | undefined): CancelledMark {
  const day = cancelledOn(dataAnulare);
  return {
    watermark: { text: 'ANULATĂ', color: '#c00000', opacity: 0.2, bold: true, angle: -40 },
    banner: {
      text: day === null ? 'ANULATĂ' : `ANULATĂ la ${day}`,
      fontSize: 14,
      bold: true,
      color: '#c00000',
      alignment: 'center',
      margin: [0, 0, 0, 6],
    },
  };
}
