import type { ContentStack } from 'pdfmake/interfaces';
import type { Company, Invoice, InvoiceLine, Partner } from '../api/types';
import { MAKER } from '../config';
import { formatDateRo, yearOfIso } from '../lib/dates';
import { computeVatBreakdown } from '../lib/vat';
import { formatPdfNumber, formatPdfQuantity } from './numbers';
import { renderPdfBlob, type PdfDocument } from './pdf';
import type { PdfContent } from './receiptBlock';
import { savePdf } from './save';
import { cancelledMark } from './cancelledMark';
import { fillingWidths, fittedWidth } from './widths';

// The printable invoice. The lines' stored amounts and the stored totals are printed as they are; only the per-rate
// rows are recomputed from quantities and prices, the way the core computed them.

export type PdfInvoice = Pick<
  Invoice,
  | 'seria'
  | 'numar'
  | 'data_emitere'
  | 'data_scadenta'
  | 'moneda'
  | 'observatii'
  | 'total_fara_tva'
  | 'total_tva'
  | 'total'
  | 'partener_denumire'
> &
  Partial<Pick<Invoice, 'anulata' | 'data_anulare'>>;

export type PdfInvoiceLine = Pick<
  InvoiceLine,
  'denumire' | 'um' | 'cantitate' | 'pret_unitar' | 'valoare_linie' | 'cota_tva' | 'valoare_tva'
>;

export type PdfCompany = Pick<
  Company,
  | 'denumire'
  | 'cui'
  | 'cod_inregistrare'
  | 'adresa'
  | 'localitate'
  | 'judet'
  | 'iban'
  | 'banca'
  | 'iban2'
  | 'banca2'
  | 'telefon'
  | 'email'
  | 'tip_tva'
>;

export type PdfPartner = Pick<
  Partner,
  'denumire' | 'cui' | 'cod_inregistrare' | 'adresa' | 'localitate' | 'judet' | 'email' | 'telefon'
>;

/** The page's text width at A4 with margins of 40 left and right. */
export const INVOICE_TEXT_WIDTH = 515;

const PARTY_GAP = 20;
/** Supplier and customer share the page in halves, a gap between them. */
const PARTY_WIDTH = (INVOICE_TEXT_WIDTH - PARTY_GAP) / 2;

const PDF_VAT_LABELS: Readonly<Record<string, string>> = {
  '21': '21%',
  '19': '19%',
  '11': '11%',
  '9': '9%',
  '5': '5%',
  '0': '0%',
  E: 'Scutit',
  AE: 'Taxare inversă',
};

export function pdfVatCodeLabel(code: string): string {
  return Object.prototype.hasOwnProperty.call(PDF_VAT_LABELS, code) ? (PDF_VAT_LABELS[code] as string) : `${code}%`;
}

function present(value: string | null | undefined): value is string {
  return value !== null && value !== undefined && value.trim() !== '';
}

/** A due date counts only when one is written: an empty text is no due date. */
export function hasDueDate(invoice: Pick<Invoice, 'data_scadenta'>): boolean {
  return present(invoice.data_scadenta);
}

function place(localitate: string | null, judet: string | null): string | null {
  const parts = [localitate, judet].filter(present);
  return parts.length > 0 ? parts.join(', ') : null;
}

function detailLines(entries: readonly (readonly [string, string | null | undefined])[]): PdfContent[] {
  const out: PdfContent[] = [];
  for (const [label, value] of entries) {
    if (!present(value)) continue;
    out.push({ text: label + value, fontSize: 9, margin: [0, out.length === 0 && label === 'CUI: ' ? 2 : 0, 0, 0] });
  }
  return out;
}

function partyTitle(text: string): PdfContent {
  return { text, fontSize: 9, bold: true, color: '#555', margin: [0, 0, 0, 4] };
}

function supplierBlock(company: PdfCompany): ContentStack {
  return {
    stack: [
      partyTitle('FURNIZOR'),
      { text: company.denumire, fontSize: 11, bold: true },
      ...detailLines([
        ['CUI: ', company.cui],
        ['Reg. com.: ', company.cod_inregistrare],
        ['', company.adresa],
        ['', place(company.localitate, company.judet)],
        ['IBAN: ', company.iban],
        ['Banca: ', company.banca],
        ['IBAN 2: ', company.iban2],
        ['Banca 2: ', company.banca2],
        ['Tel: ', company.telefon],
        ['Email: ', company.email],
      ]),
    ],
  };
}

function customerBlock(invoice: PdfInvoice, partner: PdfPartner | null | undefined): ContentStack {
  if (!partner) {
    return {
      stack: [
        partyTitle('BENEFICIAR'),
        { text: present(invoice.partener_denumire) ? invoice.partener_denumire : '-', fontSize: 11, bold: true },
      ],
    };
  }
  return {
    stack: [
      partyTitle('BENEFICIAR'),
      { text: partner.denumire, fontSize: 11, bold: true },
      ...detailLines([
        ['CUI: ', partner.cui],
        ['Reg. com.: ', partner.cod_inregistrare],
        ['', partner.adresa],
        ['', place(partner.localitate, partner.judet)],
        ['Email: ', partner.email],
        ['Tel: ', partner.telefon],
      ]),
    ],
  };
}

const CELL_PADDING = 4;
const COLUMN_RULE = 0.3;

const unitOf = (l: PdfInvoiceLine): string => (present(l.um) ? l.um : 'BUC');

/** Room for the widest unit name and for the column's header; a unit name longer than that breaks inside. */
function unitWidth(lines: readonly PdfInvoiceLine[]): number {
  return fittedWidth(['U.M.', ...lines.map(unitOf)], 8, 20, 64);
}

function linesTable(lines: readonly PdfInvoiceLine[], vatShown: boolean): PdfContent {
  type Align = 'left' | 'center' | 'right';
  const columns: {
    header: string;
    width: number | 'rest';
    align: Align;
    cell: (l: PdfInvoiceLine, i: number) => string;
  }[] = [
    { header: 'Nr.', width: 22, align: 'center', cell: (_l, i) => String(i + 1) },
    { header: 'Denumire produs/serviciu', width: 'rest', align: 'left', cell: (l) => l.denumire },
    // As wide as its longest unit name, so that "Kilometru" is never cut inside the word.
    { header: 'U.M.', width: unitWidth(lines), align: 'center', cell: unitOf },
    { header: 'Cantitate', width: 50, align: 'right', cell: (l) => formatPdfQuantity(l.cantitate) },
    { header: 'Preț unitar', width: 60, align: 'right', cell: (l) => formatPdfNumber(l.pret_unitar) },
    { header: 'Valoare', width: 60, align: 'right', cell: (l) => formatPdfNumber(l.valoare_linie) },
  ];
  if (vatShown) {
    columns.push(
      { header: 'Cotă TVA', width: 45, align: 'center', cell: (l) => pdfVatCodeLabel(l.cota_tva) },
      { header: 'Valoare TVA', width: 55, align: 'right', cell: (l) => formatPdfNumber(l.valoare_tva) },
    );
  }
  const header = columns.map((c) => ({
    text: c.header,
    fontSize: 8,
    bold: true,
    fillColor: '#f0f0f0',
    alignment: c.align,
  }));
  const body = lines.map((line, i) => columns.map((c) => ({ text: c.cell(line, i), fontSize: 8, alignment: c.align })));
  return {
    table: {
      headerRows: 1,
      widths: fillingWidths(
        INVOICE_TEXT_WIDTH,
        columns.map((c) => c.width),
        2 * CELL_PADDING,
        COLUMN_RULE,
      ),
      body: [header, ...body],
    },
    layout: {
      hLineWidth: (i: number, node: { table: { body: unknown[] } }) =>
        i === 0 || i === 1 || i === node.table.body.length ? 0.8 : 0.3,
      vLineWidth: () => COLUMN_RULE,
      hLineColor: (i: number) => (i <= 1 ? '#333' : '#ccc'),
      vLineColor: () => '#ccc',
      paddingLeft: () => CELL_PADDING,
      paddingRight: () => CELL_PADDING,
      paddingTop: () => 3,
      paddingBottom: () => 3,
    },
  };
}

type Cell = Record<string, unknown>;

function totalsBlock(invoice: PdfInvoice, lines: readonly PdfInvoiceLine[], vatShown: boolean, currency: string) {
  const none = [false, false, false, false];
  const row = (label: string, value: string, style: Cell, border = none): Cell[] => [
    { text: label, alignment: 'right', border, ...style },
    { text: value, alignment: 'right', border, ...style },
  ];
  const body: Cell[][] = [];
  if (vatShown) {
    for (const group of computeVatBreakdown(lines)) {
      if (group.valoareTva === 0) continue;
      body.push(row(`Baza impozabilă ${group.label}:`, formatPdfNumber(group.bazaImpozabila), { fontSize: 9 }));
      body.push(row(`${group.label}:`, formatPdfNumber(group.valoareTva), { fontSize: 9 }));
    }
    body.push([
      { text: '', border: none },
      { text: '', border: [false, false, false, true] },
    ]);
    const bold = { fontSize: 10, bold: true };
    body.push(row('Total fără TVA:', `${formatPdfNumber(invoice.total_fara_tva)} ${currency}`, bold));
    body.push(row('Total TVA:', `${formatPdfNumber(invoice.total_tva)} ${currency}`, bold));
  }
  body.push(
    row('TOTAL DE PLATĂ:', `${formatPdfNumber(invoice.total)} ${currency}`, { fontSize: 12, bold: true }, [
      false,
      true,
      false,
      false,
    ]),
  );
  return {
    columns: [
      { width: '*', text: '' },
      {
        width: 'auto',
        table: { widths: [130, 90], body },
        layout: {
          hLineWidth: () => 0.5,
          vLineWidth: () => 0,
          hLineColor: () => '#999',
        },
      },
    ],
    margin: [0, 8, 0, 0],
    // The per-rate rows and the amount to pay are read together: a page break never comes between them.
    unbreakable: true,
  } as PdfContent;
}

function signature(title: string, name: string): ContentStack {
  return {
    stack: [
      { text: title, fontSize: 9, bold: true, alignment: 'center' },
      { text: name, fontSize: 9, alignment: 'center', margin: [0, 4, 0, 20] },
      { canvas: [{ type: 'line', x1: 20, y1: 0, x2: 160, y2: 0, lineWidth: 0.5 }], alignment: 'center' },
      { text: 'Semnătură și ștampilă', fontSize: 7, color: '#888', alignment: 'center', margin: [0, 2, 0, 0] },
    ],
  };
}

export function buildInvoicePdf(
  invoice: PdfInvoice,
  lines: readonly PdfInvoiceLine[],
  company: PdfCompany,
  partner: PdfPartner | null | undefined,
): PdfDocument {
  const currency = present(invoice.moneda) ? invoice.moneda : 'RON';
  const vatShown = company.tip_tva !== 'fara_tva';
  const issued = formatDateRo(invoice.data_emitere);

  const content: PdfContent[] = [
    {
      columns: [
        { width: PARTY_WIDTH, ...supplierBlock(company) },
        { width: PARTY_WIDTH, ...customerBlock(invoice, partner) },
      ],
      columnGap: PARTY_GAP,
    },
    {
      canvas: [{ type: 'line', x1: 0, y1: 0, x2: INVOICE_TEXT_WIDTH, y2: 0, lineWidth: 0.8, lineColor: '#333' }],
      margin: [0, 8, 0, 0],
    },
    { text: 'FACTURĂ', fontSize: 18, bold: true, alignment: 'center', margin: [0, 10, 0, 2] },
    {
      text: `Seria ${invoice.seria}  Nr. ${invoice.numar}  din ${issued}`,
      fontSize: 12,
      bold: true,
      alignment: 'center',
      margin: [0, 0, 0, 4],
    },
  ];
  if (hasDueDate(invoice)) {
    content.push({
      text: `Data scadenței: ${formatDateRo(invoice.data_scadenta)}`,
      fontSize: 9,
      alignment: 'center',
      color: '#555',
    });
  }
  content.push({
    text: `Moneda: ${currency}`,
    fontSize: 9,
    alignment: 'center',
    color: '#555',
    margin: [0, 0, 0, 10],
  });
  const regime =
    company.tip_tva === 'la_incasare'
      ? 'TVA la încasare'
      : company.tip_tva === 'taxare_inversa'
        ? 'Taxare inversă'
        : '';
  if (regime !== '') {
    content.push({ text: regime, fontSize: 9, bold: true, alignment: 'center', color: '#c00', margin: [0, 0, 0, 8] });
  }
  content.push(linesTable(lines, vatShown));
  content.push(totalsBlock(invoice, lines, vatShown, currency));
  if (present(invoice.observatii)) {
    content.push({ text: 'Observații:', fontSize: 9, bold: true, margin: [0, 10, 0, 2] });
    content.push({ text: invoice.observatii, fontSize: 9 });
  }
  const customerName = partner?.denumire ?? (present(invoice.partener_denumire) ? invoice.partener_denumire : '');
  content.push({
    columns: [
      { width: INVOICE_TEXT_WIDTH / 2, ...signature('Întocmit de', company.denumire) },
      { width: INVOICE_TEXT_WIDTH / 2, ...signature('Beneficiar', customerName) },
    ],
    margin: [0, 25, 0, 0],
    // A name and the line it is signed on stay on one page.
    unbreakable: true,
  });

  const cancelled = invoice.anulata === 1 ? cancelledMark(invoice.data_anulare) : null;
  if (cancelled) content.unshift(cancelled.banner);
  return {
    pageSize: 'A4',
    pageOrientation: 'portrait',
    pageMargins: [40, 30, 40, 30],
    defaultStyle: { font: 'Roboto' },
    ...(cancelled ? { watermark: cancelled.watermark } : {}),
    content,
    footer: (page: number, pages: number) => ({
      columns: [
        { text: `Factură ${invoice.seria}-${invoice.numar} din ${issued}`, color: '#999', margin: [40, 0, 0, 0] },
        { text: MAKER.siteUrl, color: '#bbbbbb', alignment: 'center' },
        { text: `Pagina ${page} din ${pages}`, color: '#999', alignment: 'right', margin: [0, 0, 40, 0] },
      ],
      fontSize: 7,
    }),
  };
}

function yearSuffix(invoice: Pick<Invoice, 'data_emitere'>): string {
  const year = yearOfIso(invoice.data_emitere);
  return year === null ? '' : `_${year}`;
}

/** "Factura_FCT-12_2025.pdf"; the save flow makes the name safe for the file system. */
export function invoicePdfFileName(invoice: Pick<Invoice, 'seria' | 'numar' | 'data_emitere'>): string {
  return `Factura_${invoice.seria}-${invoice.numar}${yearSuffix(invoice)}.pdf`;
}

/** Resolves true when written, false when the dialog was cancelled; a failure rejects. */
export function saveInvoicePdf(
  invoice: PdfInvoice,
  lines: readonly PdfInvoiceLine[],
  company: PdfCompany,
  partner: PdfPartner | null | undefined,
): Promise<boolean> {
  return savePdf(buildInvoicePdf(invoice, lines, company, partner), invoicePdfFileName(invoice));
}

/** An in-memory address of the rendered PDF for a preview frame; the caller revokes it when the preview closes. */
export async function previewPdfAddress(doc: PdfDocument): Promise<string> {
  return URL.createObjectURL(await renderPdfBlob(doc));
}

export function previewInvoicePdf(
  invoice: PdfInvoice,
  lines: readonly PdfInvoiceLine[],
  company: PdfCompany,
  partner: PdfPartner | null | undefined,
): Promise<string> {
  return previewPdfAddress(buildInvoicePdf(invoice, lines, company, partner));
}
