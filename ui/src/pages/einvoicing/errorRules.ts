import type { AnafMessage } from '../../api/types';
import { formatStampRo } from '../../lib/dates';

// The errors screen's rules: which messages it lists, in what order, and which invoice each report answers.

export const ERROR_TIP = 'ERORI FACTURA';

/** Exactly "ERORI FACTURA"; unresolved first, the list's order (newest first) within each group. */
export function errorReports(messages: readonly AnafMessage[]): AnafMessage[] {
  return messages.filter((m) => m.tip === ERROR_TIP).sort((a, b) => a.rezolvata - b.rezolvata);
}

export interface LinkedInvoice {
  id: number;
  seria: string;
  numar: number;
}

/** What the card's header names the report by, when no invoice of the company is linked to it. */
export function reportName(report: Pick<AnafMessage, 'id' | 'id_factura' | 'id_solicitare'>): string {
  return report.id_factura || report.id_solicitare || `#${report.id}`;
}

/** The unfolded card's fields, label and text, only those with a value. */
export function reportFields(m: AnafMessage): [string, string][] {
  const fields: [string, string | number | null][] = [
    ['ID factură', m.id_factura],
    ['ID solicitare', m.id_solicitare],
    ['CUI emitent', m.cui_emitent],
    ['CUI beneficiar', m.cui_beneficiar],
    ['Număr factură', m.numar_factura],
    ['Dată factură', m.data_factura ? formatStampRo(m.data_factura) : null],
    ['Emitent', m.emitent],
    ['Beneficiar', m.beneficiar],
    ['Valoare', m.valoare],
    ['Tip', m.tip],
    ['Data creare', m.data_creare ? formatStampRo(m.data_creare) : null],
  ];
  return fields.filter(([, v]) => v != null && v !== '').map(([label, v]) => [label, String(v)]);
}

/**
 * The error messages of a downloaded report, one line each: the `errorMessage` of its elements, in document order
 * (the tax authority writes each finding as `<Error errorMessage="..."/>`). None for a text that is not such a report;
 * the screen then shows the report as it came.
 */
export function reportErrorLines(report: string): string[] {
  const doc = new DOMParser().parseFromString(report, 'application/xml');
  if (doc.getElementsByTagName('parsererror').length > 0) return [];
  const lines: string[] = [];
  for (const el of Array.from(doc.getElementsByTagName('*'))) {
    const text = el.getAttribute('errorMessage')?.trim();
    if (text) lines.push(text);
  }
  return lines;
}
