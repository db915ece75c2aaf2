import { anafApi } from '../../api/anaf';
import type { AnafMessage } from '../../api/types';
import { EXCEL_FILTER, PDF_FILTER, saveFile, ZIP_FILTER } from '../../pdf/save';
import { invoiceLabel, messageCurrency, uniqueEntryName, zipEntryBaseName } from './messageRules';

// The submitted list's exports: a workbook of the shown rows, one PDF joining their downloaded PDFs, and a ZIP of
// those PDFs. The libraries load on first use, so the window starts without them.

export type ExportRow = Pick<
  AnafMessage,
  | 'id'
  | 'numar_factura'
  | 'id_factura'
  | 'data_factura'
  | 'data_creare'
  | 'beneficiar'
  | 'cui_beneficiar'
  | 'valoare'
  | 'moneda'
  | 'id_solicitare'
  | 'detalii'
  | 'pdf_path'
>;

export type Progress = (current: number, total: number, label: string) => void;

export interface PdfExportResult {
  ok: boolean;
  taken: number;
  skipped: number;
}

const COLUMNS: { header: string; width: number; value: (r: ExportRow) => string | number | null }[] = [
  { header: 'Nr. factură', width: 14, value: (r) => r.numar_factura ?? r.id_factura },
  { header: 'Data factură', width: 12, value: (r) => r.data_factura },
  { header: 'Client', width: 32, value: (r) => r.beneficiar },
  { header: 'CUI client', width: 14, value: (r) => r.cui_beneficiar },
  { header: 'Valoare', width: 12, value: (r) => r.valoare },
  { header: 'ID factură ANAF', width: 14, value: (r) => r.id_factura },
  { header: 'ID solicitare', width: 14, value: (r) => r.id_solicitare },
  { header: 'Data încărcare', width: 16, value: (r) => r.data_creare },
  { header: 'Detalii', width: 40, value: (r) => r.detalii },
];

/** A number format that shows two decimals followed by the currency code, the code quoted as literal text. */
export function currencyFormat(code: string): string {
  return `#,##0.00 "${code.replace(/"/g, '')}"`;
}

/** The workbook's bytes: sheet "Facturi depuse", a bold header row, then one row per message. */
export async function buildSubmittedWorkbook(rows: readonly ExportRow[]): Promise<Uint8Array> {
  const { default: ExcelJS } = await import('exceljs');
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet('Facturi depuse');
  sheet.columns = COLUMNS.map((c) => ({ header: c.header, width: c.width }));
  sheet.getRow(1).font = { bold: true };
  const valueColumn = COLUMNS.findIndex((c) => c.header === 'Valoare') + 1;
  for (const row of rows) {
    const added = sheet.addRow(COLUMNS.map((c) => c.value(row) ?? null));
    // The amount stays a number a spreadsheet can add up; its currency lives in the cell's format, so amounts in
    // EUR and RON never read as one currency.
    if (row.valoare != null) added.getCell(valueColumn).numFmt = currencyFormat(messageCurrency(row));
  }
  return new Uint8Array(await workbook.xlsx.writeBuffer());
}

/** True when a file was written; false when there was nothing to write or the dialog was cancelled. */
export async function exportSubmittedExcel(rows: readonly ExportRow[]): Promise<boolean> {
  if (rows.length === 0) return false;
  return saveFile({
    defaultPath: 'facturi-depuse.xlsx',
    filter: EXCEL_FILTER,
    render: () => buildSubmittedWorkbook(rows),
  });
}

function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** One turn of the event loop, so the progress is drawn and the window answers between files. */
const yieldToUi = () => new Promise<void>((ok) => setTimeout(ok, 0));

const labelOf = (row: ExportRow) => invoiceLabel(row) ?? String(row.id);

/**
 * Reads the PDFs of the rows that have one, in order, handing each to `add`; a file that cannot be read or added
 * is skipped and counted. Nothing is asked or written when no row has a PDF or the dialog is cancelled.
 */
async function exportPdfs(
  rows: readonly ExportRow[],
  defaultPath: string,
  filter: { name: string; extensions: string[] },
  progress: Progress,
  start: () => Promise<{
    add: (row: ExportRow, bytes: Uint8Array) => Promise<void>;
    finish: () => Promise<Uint8Array>;
  }>,
): Promise<PdfExportResult> {
  const kept = rows.filter((r) => Boolean(r.pdf_path));
  if (kept.length === 0) return { ok: false, taken: 0, skipped: 0 };
  let taken = 0;
  let skipped = 0;
  // The rendering runs after the dialog; a cancelled dialog renders nothing.
  const ok = await saveFile({
    defaultPath,
    filter,
    render: async () => {
      const target = await start();
      for (const [i, row] of kept.entries()) {
        progress(i + 1, kept.length, labelOf(row));
        try {
          const bytes = base64ToBytes(await anafApi.readPdfBase64(row.pdf_path as string));
          await target.add(row, bytes);
          taken++;
        } catch {
          skipped++;
        }
        await yieldToUi();
      }
      if (taken === 0) throw NOTHING_TAKEN;
      return target.finish();
    },
  }).catch((e: unknown) => {
    if (e === NOTHING_TAKEN) return false;
    throw e;
  });
  return { ok: ok && taken > 0, taken, skipped };
}

const NOTHING_TAKEN = Symbol('nothing taken');

export async function mergeSubmittedPdfs(
  rows: readonly ExportRow[],
  baseName: string,
  progress: Progress,
): Promise<PdfExportResult> {
  return exportPdfs(rows, `${baseName}.pdf`, PDF_FILTER, progress, async () => {
    const { PDFDocument } = await import('pdf-lib');
    const merged = await PDFDocument.create();
    return {
      add: async (_row, bytes) => {
        const source = await PDFDocument.load(bytes, { ignoreEncryption: true });
        const pages = await merged.copyPages(source, source.getPageIndices());
        for (const page of pages) merged.addPage(page);
      },
      finish: () => merged.save(),
    };
  });
}

export async function zipSubmittedPdfs(
  rows: readonly ExportRow[],
  baseName: string,
  progress: Progress,
): Promise<PdfExportResult> {
  return exportPdfs(rows, `${baseName}.zip`, ZIP_FILTER, progress, async () => {
    const { zipSync } = await import('fflate');
    const entries: Record<string, [Uint8Array, { level: 0; mtime: Date }]> = {};
    const used = new Set<string>();
    return {
      add: async (row, bytes) => {
        entries[uniqueEntryName(zipEntryBaseName(row), used)] = [bytes, { level: 0, mtime: new Date() }];
      },
      finish: async () => zipSync(entries),
    };
  });
}
