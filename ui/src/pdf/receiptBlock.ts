import type { Chitanta, Company } from '../api/types';
import { MAKER } from '../config';
import { formatDateRo } from '../lib/dates';
import { numberToWordsRo } from './amountInWords';
import { formatPdfAmount } from './numbers';
import type { PdfDocument } from './pdf';

// One framed receipt, the block that the receipt page prints twice and the invoice-with-receipt document once.

export type PdfContent = PdfDocument['content'];

/** The text width of an A4 page with margins of 40 left and right. */
export const A4_TEXT_WIDTH = 515;

const INNER_MARGIN = 10;
const FRAME_RULE = 1;

export type ReceiptFields = Pick<
  Chitanta,
  | 'serie'
  | 'numar'
  | 'data_emitere'
  | 'platitor'
  | 'cui_platitor'
  | 'suma'
  | 'moneda'
  | 'mod_plata'
  | 'reprezentand'
  | 'factura_serie'
  | 'factura_numar'
>;

export type ReceiptIssuer = Pick<Company, 'denumire' | 'cui' | 'adresa' | 'telefon'>;

function pad2(n: number): string {
  return String(n).padStart(2, '0');
}

/** "15.03.2025, 14:05": the local date and time the document was made. */
export function generatedAt(now: Date): string {
  return `${pad2(now.getDate())}.${pad2(now.getMonth() + 1)}.${now.getFullYear()}, ${pad2(now.getHours())}:${pad2(now.getMinutes())}`;
}

function present(value: string | number | null | undefined): value is string | number {
  return value !== null && value !== undefined && value !== '';
}

function labelled(label: string, value: string, fontSize: number, below: number): PdfContent {
  return { text: [{ text: label, bold: true }, value], fontSize, margin: [0, 0, 0, below] };
}

/** The framed receipt across `width`, the text width of the page it is laid on. */
export function buildReceiptBlock(
  receipt: ReceiptFields,
  company: ReceiptIssuer | null | undefined,
  width: number = A4_TEXT_WIDTH,
  now: Date = new Date(),
): PdfContent[] {
  const currency = receipt.moneda || 'RON';
  const rows: PdfContent[] = [
    { text: 'CHITANȚĂ', fontSize: 18, bold: true, alignment: 'center', margin: [0, 0, 0, 3] },
    {
      text: `Serie ${receipt.serie}  Nr. ${receipt.numar}  Data: ${formatDateRo(receipt.data_emitere)}`,
      fontSize: 14,
      bold: true,
      alignment: 'center',
      margin: [0, 0, 0, 10],
    },
    labelled('Emitent: ', company?.denumire ?? '', 10, 2),
  ];
  if (present(company?.cui)) rows.push(labelled('CUI: ', company.cui, 10, 2));
  if (present(company?.adresa)) rows.push(labelled('Adresa: ', company.adresa, 10, 2));
  if (present(company?.telefon)) rows.push(labelled('Tel: ', company.telefon, 10, 8));
  // Across the frame's inner width, so that the rule stays inside the frame.
  rows.push({
    canvas: [{ type: 'line', x1: 0, y1: 0, x2: width - 2 * INNER_MARGIN - 2 * FRAME_RULE, y2: 0, lineWidth: 0.5 }],
    margin: [0, 0, 0, 8],
  });
  rows.push({ text: `Am primit de la: ${receipt.platitor}`, fontSize: 11, margin: [0, 0, 0, 2] });
  if (present(receipt.cui_platitor)) {
    rows.push({ text: `CUI plătitor: ${receipt.cui_platitor}`, fontSize: 11, margin: [0, 0, 0, 2] });
  }
  const amount: PdfContent[] = [
    { text: 'Suma: ', fontSize: 11 },
    { text: formatPdfAmount(receipt.suma, currency), fontSize: 14, bold: true },
  ];
  if (currency === 'RON') amount.push({ text: ` (${numberToWordsRo(receipt.suma)})`, italics: true, fontSize: 8 });
  rows.push({ text: amount, margin: [0, 0, 0, 8] });
  rows.push({ text: `Mod plată: ${receipt.mod_plata}`, fontSize: 11, margin: [0, 0, 0, 2] });
  if (present(receipt.reprezentand)) {
    rows.push({ text: `Reprezentând: ${receipt.reprezentand}`, fontSize: 11, margin: [0, 0, 0, 8] });
  }
  if (present(receipt.factura_serie) && present(receipt.factura_numar)) {
    rows.push({
      text: `Aferenta facturii: ${receipt.factura_serie}-${receipt.factura_numar}`,
      fontSize: 11,
      margin: [0, 0, 0, 8],
    });
  }
  rows.push({
    columns: [
      { width: '*', text: '' },
      {
        width: 130,
        stack: [
          { canvas: [{ type: 'line', x1: 5, y1: 0, x2: 125, y2: 0, lineWidth: 0.5 }] },
          { text: 'Semnătură și ștampilă', fontSize: 8, alignment: 'center', margin: [0, 1, 0, 0] },
        ],
      },
    ],
    margin: [0, 15, 0, 0],
  });
  rows.push({
    columns: [
      { width: '*', text: MAKER.siteName, fontSize: 8, color: '#bbbbbb' },
      { width: 'auto', text: `Generată: ${generatedAt(now)}`, fontSize: 8, color: '#666666' },
    ],
    margin: [0, 10, 0, 0],
  });

  const border = { width: FRAME_RULE, color: '#000000' };
  return [
    {
      table: {
        // A fixed width: a payer's or issuer's name written as one long word breaks inside the frame instead of
        // widening it past the page.
        widths: [width - 2 * FRAME_RULE],
        body: [[{ stack: rows, margin: [INNER_MARGIN, INNER_MARGIN, INNER_MARGIN, INNER_MARGIN] }]],
      },
      layout: {
        hLineWidth: () => border.width,
        vLineWidth: () => border.width,
        hLineColor: () => border.color,
        vLineColor: () => border.color,
        paddingLeft: () => 0,
        paddingRight: () => 0,
        paddingTop: () => 0,
        paddingBottom: () => 0,
      },
    },
  ];
}
