import type { Chitanta, Company } from '../api/types';
import { yearOfIso } from '../lib/dates';
import { PDF_FONT, type PdfDocument } from './pdf';
import { buildReceiptBlock } from './receiptBlock';
import { cancelledMark } from './cancelledMark';
import { savePdf } from './save';

// The receipt page: two identical copies of the receipt, one for the payer and one kept, with a dashed cutting line
// between them.

const PAGE_MARGIN = 20;
/** A4 is 595 wide. */
const TEXT_WIDTH = 595 - 2 * PAGE_MARGIN;

export function buildReceiptPdf(receipt: Chitanta, company: Company): PdfDocument {
  const cancelled = receipt.status === 'anulata' ? cancelledMark(receipt.data_anulare) : null;
  return {
    pageSize: 'A4',
    pageOrientation: 'portrait',
    pageMargins: [PAGE_MARGIN, 80, PAGE_MARGIN, PAGE_MARGIN],
    defaultStyle: { font: PDF_FONT },
    ...(cancelled ? { watermark: cancelled.watermark } : {}),
    content: [
      ...(cancelled ? [cancelled.banner] : []),
      // Two separate builds: the layout writes into the nodes it is given, so one node must not appear twice.
      ...buildReceiptBlock(receipt, company, TEXT_WIDTH),
      {
        canvas: [
          {
            type: 'line',
            x1: 0,
            y1: 0,
            x2: TEXT_WIDTH,
            y2: 0,
            lineWidth: 0.5,
            dash: { length: 5, space: 3 },
            lineColor: '#cccccc',
          },
        ],
        margin: [0, 40, 0, 40],
      },
      ...buildReceiptBlock(receipt, company, TEXT_WIDTH),
    ],
  };
}

/** "Chitanta_CH-12-2024.pdf": the year is the issue date's, not the day of saving. */
export function receiptFileName(receipt: Pick<Chitanta, 'serie' | 'numar' | 'data_emitere'>): string {
  const year = yearOfIso(receipt.data_emitere);
  return `Chitanta_${receipt.serie}-${receipt.numar}${year === null ? '' : `-${year}`}.pdf`;
}

export function saveReceiptPdf(receipt: Chitanta, company: Company): Promise<boolean> {
  return savePdf(buildReceiptPdf(receipt, company), receiptFileName(receipt));
}
