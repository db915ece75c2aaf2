import type { Content, ContentStack, TableCell, TableLayout } from 'pdfmake/interfaces';
import type { Company, Partner, Proforma, ProformaLine } from '../api/types';
import { MAKER } from '../config';
import { formatDateRo, yearOfIso } from '../lib/dates';
import { numberToWordsRo } from './amountInWords';
import { cancelledMark } from './cancelledMark';
import { formatPdfNumber, formatPdfQuantity } from './numbers';
import { PDF_FONT, type PdfDocument } from './pdf';
import { savePdf } from './save';
import { fillingWidths, fittedWidth } from './widths';

// The printed proforma: supplier and customer side by side, the lines, the stored totals and, for RON, the total in
// words. The totals are printed as the core stored them, never recomputed from the lines.

const VAT_LABELS: Readonly<Record<string, string>> = {
  '21': '21%',
  '19': '19%',
  '9': '9%',
  '5': '5%',
  '0': '0%',
  E: 'Scutit',
  AE: 'Taxare inversa',
};

export const proformaVatLabel = (code: string) => VAT_LABELS[code] ?? `${code}%`;

/** The page's text width at A4 with margins of 40 left and right. */
const TEXT_WIDTH = 515;
const PARTY_GAP = 20;
/** Supplier and customer share the page in halves. */
const PARTY_WIDTH = (TEXT_WIDTH - PARTY_GAP) / 2;
const CELL_PADDING = 4;
const COLUMN_RULE = 0.3;

const present = (text: string | null | undefined): text is string => typeof text === 'string' && text !== '';

function partyHeading(text: string): Content {
  return { text, bold: true, fontSize: 9, color: '#555', margin: [0, 0, 0, 4] };
}

function place(parts: readonly (string | null | undefined)[]): string {
  return parts.filter(present).join(', ');
}

function supplier(company: Company): ContentStack {
  const rows: Content[] = [partyHeading('FURNIZOR'), { text: company.denumire ?? '', bold: true, fontSize: 11 }];
  if (present(company.cui)) rows.push({ text: `CUI: ${company.cui}`, fontSize: 9, margin: [0, 2, 0, 0] });
  if (present(company.cod_inregistrare)) rows.push({ text: `Reg. com.: ${company.cod_inregistrare}`, fontSize: 9 });
  const address = place([company.adresa, company.localitate, company.judet]);
  if (address !== '') rows.push({ text: address, fontSize: 9 });
  if (present(company.iban)) rows.push({ text: `IBAN: ${company.iban}`, fontSize: 9 });
  if (present(company.banca)) rows.push({ text: `Banca: ${company.banca}`, fontSize: 9 });
  if (present(company.telefon)) rows.push({ text: `Tel: ${company.telefon}`, fontSize: 9 });
  if (present(company.email)) rows.push({ text: `Email: ${company.email}`, fontSize: 9 });
  return { stack: rows };
}

function customer(proforma: Proforma, partner: Partner | null): ContentStack {
  const rows: Content[] = [partyHeading('BENEFICIAR')];
  if (partner) {
    rows.push({ text: partner.denumire, bold: true, fontSize: 11 });
    if (present(partner.cui)) rows.push({ text: `CUI: ${partner.cui}`, fontSize: 9, margin: [0, 2, 0, 0] });
    if (present(partner.cod_inregistrare)) rows.push({ text: `Reg. com.: ${partner.cod_inregistrare}`, fontSize: 9 });
    const address = place([partner.adresa, partner.localitate, partner.judet]);
    if (address !== '') rows.push({ text: address, fontSize: 9 });
  } else if (present(proforma.partener_denumire)) {
    rows.push({ text: proforma.partener_denumire, bold: true, fontSize: 11 });
  }
  return { stack: rows };
}

const unitOf = (line: ProformaLine): string => (present(line.um) ? line.um : 'BUC');

function linesTable(lines: readonly ProformaLine[], vatPayer: boolean): Content {
  const head = (text: string, alignment: 'left' | 'center' | 'right' = 'left'): TableCell => ({
    text,
    bold: true,
    fillColor: '#f0f0f0',
    alignment,
  });
  const header: TableCell[] = [
    head('Nr.', 'center'),
    head('Denumire produs/serviciu'),
    head('U.M.', 'center'),
    head('Cantitate', 'right'),
    head('Pret unitar', 'right'),
    head('Valoare', 'right'),
  ];
  if (vatPayer) header.push(head('Cota TVA', 'center'), head('Valoare TVA', 'right'));

  const body: TableCell[][] = [header];
  lines.forEach((line, index) => {
    const row: TableCell[] = [
      { text: String(index + 1), alignment: 'center' },
      { text: line.denumire },
      { text: unitOf(line), alignment: 'center' },
      // Three decimals when the quantity has them, as on the invoice made from it.
      { text: formatPdfQuantity(line.cantitate), alignment: 'right' },
      { text: formatPdfNumber(line.pret_unitar), alignment: 'right' },
      { text: formatPdfNumber(line.valoare_linie), alignment: 'right' },
    ];
    if (vatPayer) {
      row.push(
        { text: proformaVatLabel(line.cota_tva), alignment: 'center' },
        { text: formatPdfNumber(line.valoare_tva), alignment: 'right' },
      );
    }
    body.push(row);
  });

  const layout: TableLayout = {
    hLineWidth: (i, node) => (i <= 1 || i === node.table.body.length ? 0.8 : 0.3),
    vLineWidth: () => COLUMN_RULE,
    hLineColor: (i) => (i <= 1 ? '#333' : '#ccc'),
    vLineColor: () => '#ccc',
    paddingLeft: () => CELL_PADDING,
    paddingRight: () => CELL_PADDING,
    paddingTop: () => 3,
    paddingBottom: () => 3,
  };
  // Fixed widths that fill the page: a line name written as one long word breaks inside its column instead of
  // pushing the amounts off the page. The unit column is as wide as its longest unit name.
  const unit = fittedWidth(['U.M.', ...lines.map(unitOf)], 8, 30, 64);
  const fixed: (number | 'rest')[] = vatPayer ? [22, 'rest', unit, 50, 60, 60, 45, 55] : [22, 'rest', unit, 50, 60, 60];
  const widths = fillingWidths(TEXT_WIDTH, fixed, 2 * CELL_PADDING, COLUMN_RULE);
  return { table: { headerRows: 1, widths, body }, layout, fontSize: 8 };
}

function totalsTable(proforma: Proforma, currency: string, vatPayer: boolean): Content {
  const row = (label: string, amount: number, fontSize: number): TableCell[] => [
    { text: label, bold: true, fontSize, alignment: 'right' },
    { text: `${formatPdfNumber(amount)} ${currency}`, bold: true, fontSize, alignment: 'right' },
  ];
  const body: TableCell[][] = [];
  if (vatPayer) {
    body.push(row('Total fără TVA:', proforma.total_fara_tva, 10), row('Total TVA:', proforma.total_tva, 10));
  }
  body.push(row('TOTAL DE PLATĂ:', proforma.total, 12));
  const last = body.length - 1;
  return {
    columns: [
      { width: '*', text: '' },
      {
        width: 'auto',
        table: { widths: [130, 90], body },
        layout: {
          // Only the rule above the total.
          hLineWidth: (i) => (i === last ? 0.5 : 0),
          vLineWidth: () => 0,
          hLineColor: () => '#999',
        },
      },
    ],
    margin: [0, 8, 0, 0],
  };
}

/** The document of one proforma, issued by the given company (the proforma's own). */
export function buildProformaPdf(
  proforma: Proforma,
  lines: readonly ProformaLine[],
  company: Company,
  partner: Partner | null,
): PdfDocument {
  const currency = present(proforma.moneda) ? proforma.moneda : 'RON';
  const vatPayer = company.tip_tva !== 'fara_tva';
  const date = formatDateRo(proforma.data_emitere);

  const content: Content[] = [
    {
      columns: [
        { width: PARTY_WIDTH, ...supplier(company) },
        { width: PARTY_WIDTH, ...customer(proforma, partner) },
      ],
      columnGap: PARTY_GAP,
    },
    {
      canvas: [{ type: 'line', x1: 0, y1: 0, x2: TEXT_WIDTH, y2: 0, lineWidth: 0.8, lineColor: '#333' }],
      margin: [0, 8, 0, 0],
    },
    { text: 'FACTURA PROFORMA', fontSize: 18, bold: true, alignment: 'center', margin: [0, 10, 0, 2] },
    {
      text: `Seria ${proforma.seria}  Nr. ${proforma.numar}  din ${date}`,
      fontSize: 12,
      bold: true,
      alignment: 'center',
      margin: [0, 0, 0, 4],
    },
  ];
  if (present(proforma.data_scadenta)) {
    content.push({
      text: `Data scadentei: ${formatDateRo(proforma.data_scadenta)}`,
      fontSize: 9,
      alignment: 'center',
      color: '#555',
    });
  }
  content.push(
    { text: `Moneda: ${currency}`, fontSize: 9, alignment: 'center', color: '#555', margin: [0, 0, 0, 10] },
    {
      text: 'Aceasta proforma nu constituie document fiscal si nu genereaza obligatii de plata a TVA.',
      fontSize: 8,
      italics: true,
      color: '#888',
      alignment: 'center',
      margin: [0, 0, 0, 8],
    },
    linesTable(lines, vatPayer),
    totalsTable(proforma, currency, vatPayer),
  );
  if (currency === 'RON') {
    content.push({
      text: `Adica: ${numberToWordsRo(proforma.total)}`,
      italics: true,
      fontSize: 9,
      margin: [0, 6, 0, 0],
    });
  }
  if (present(proforma.observatii)) {
    content.push(
      { text: 'Observații:', bold: true, fontSize: 9, margin: [0, 10, 0, 2] },
      { text: proforma.observatii, fontSize: 9 },
    );
  }

  const cancelled = proforma.anulata === 1 ? cancelledMark(proforma.data_anulare) : null;
  if (cancelled) content.unshift(cancelled.banner);
  return {
    pageSize: 'A4',
    pageOrientation: 'portrait',
    pageMargins: [40, 30, 40, 30],
    defaultStyle: { font: PDF_FONT },
    ...(cancelled ? { watermark: cancelled.watermark } : {}),
    content,
    footer: (currentPage: number, pageCount: number) => ({
      columns: [
        { text: `Proforma ${proforma.seria}-${proforma.numar} din ${date}`, color: '#999', margin: [40, 0, 0, 0] },
        { text: MAKER.siteName, color: '#bbbbbb', alignment: 'center' },
        {
          text: `Pagina ${currentPage} din ${pageCount}`,
          color: '#999',
          alignment: 'right',
          margin: [0, 0, 40, 0],
        },
      ],
      fontSize: 7,
    }),
  };
}

/** "Proforma_PF-12_2024.pdf": the year is the issue date's, not the day of saving. */
export function proformaFileName(proforma: Pick<Proforma, 'seria' | 'numar' | 'data_emitere'>): string {
  const year = yearOfIso(proforma.data_emitere);
  return `Proforma_${proforma.seria}-${proforma.numar}${year === null ? '' : `_${year}`}.pdf`;
}

export function saveProformaPdf(
  proforma: Proforma,
  lines: readonly ProformaLine[],
  company: Company,
  partner: Partner | null,
): Promise<boolean> {
  return savePdf(buildProformaPdf(proforma, lines, company, partner), proformaFileName(proforma));
}
