import type { Invoice } from '../api/types';
import { yearOfIso } from '../lib/dates';
import {
  buildInvoicePdf,
  INVOICE_TEXT_WIDTH,
  previewPdfAddress,
  type PdfCompany,
  type PdfInvoice,
  type PdfInvoiceLine,
  type PdfPartner,
} from './invoicePdf';
import type { PdfDocument } from './pdf';
import { buildReceiptBlock, type PdfContent, type ReceiptFields } from './receiptBlock';
import { savePdf } from './save';

// The invoice followed, on the same document, by one receipt issued for it by the same company.

export function buildInvoiceWithReceiptPdf(
  invoice: PdfInvoice,
  lines: readonly PdfInvoiceLine[],
  company: PdfCompany,
  partner: PdfPartner | null | undefined,
  receipt: ReceiptFields,
): PdfDocument {
  const doc = buildInvoicePdf(invoice, lines, company, partner);
  const content: PdfContent[] = Array.isArray(doc.content) ? [...doc.content] : [doc.content];
  // The cut line and the framed receipt move to the next page together when the invoice leaves too little room: a
  // receipt split over two pages cannot be cut off and handed over.
  content.push({
    stack: [
      {
        canvas: [
          {
            type: 'line',
            x1: 0,
            y1: 0,
            x2: INVOICE_TEXT_WIDTH,
            y2: 0,
            lineWidth: 1,
            dash: { length: 5, space: 3 },
            lineColor: '#999',
          },
        ],
        margin: [0, 20, 0, 15],
      },
      ...buildReceiptBlock(receipt, company, INVOICE_TEXT_WIDTH),
    ],
    unbreakable: true,
  } as PdfContent);
  return { ...doc, content };
}

export function invoiceWithReceiptPdfFileName(invoice: Pick<Invoice, 'seria' | 'numar' | 'data_emitere'>): string {
  const year = yearOfIso(invoice.data_emitere);
  return `Factura+Chitanta_${invoice.seria}-${invoice.numar}${year === null ? '' : `_${year}`}.pdf`;
}

export function saveInvoiceWithReceiptPdf(
  invoice: PdfInvoice,
  lines: readonly PdfInvoiceLine[],
  company: PdfCompany,
  partner: PdfPartner | null | undefined,
  receipt: ReceiptFields,
): Promise<boolean> {
  return savePdf(
    buildInvoiceWithReceiptPdf(invoice, lines, company, partner, receipt),
    invoiceWithReceiptPdfFileName(invoice),
  );
}

export function previewInvoiceWithReceiptPdf(
  invoice: PdfInvoice,
  lines: readonly PdfInvoiceLine[],
  company: PdfCompany,
  partner: PdfPartner | null | undefined,
  receipt: ReceiptFields,
): Promise<string> {
  return previewPdfAddress(buildInvoiceWithReceiptPdf(invoice, lines, company, partner, receipt));
}

/**
 * The receipt an invoice's combined document carries: the newest one still in force (the list comes newest first).
 * A cancelled receipt is never printed as proof of payment; with none in force there is nothing to combine.
 */
export function newestActiveReceipt<T extends { status: string }>(receipts: readonly T[]): T | null {
  return receipts.find((r) => r.status === 'activa') ?? null;
}
