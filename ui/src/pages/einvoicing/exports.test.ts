import { strFromU8, unzipSync } from 'fflate';
import { PDFDocument } from 'pdf-lib';
import { beforeEach, describe, expect, it } from 'vitest';
import { SHELL_OPS } from '../../shell/facilities';
import { installFakeIpc } from '../../test/fakeIpc';
import { buildSubmittedWorkbook, mergeSubmittedPdfs, zipSubmittedPdfs, type ExportRow } from './exports';

async function onePagePdf(): Promise<string> {
  const doc = await PDFDocument.create();
  doc.addPage([200, 200]);
  return Buffer.from(await doc.save()).toString('base64');
}

function row(id: number, fields: Partial<ExportRow> = {}): ExportRow {
  return {
    id,
    numar_factura: `F${id}`,
    id_factura: null,
    data_factura: '2026-03-01',
    data_creare: null,
    beneficiar: 'Beta SRL',
    cui_beneficiar: null,
    valoare: 10,
    id_solicitare: null,
    detalii: null,
    pdf_path: `/data/downloads/${id}.pdf`,
    ...fields,
  };
}

/** Files by path: Base64 text, or a failure for a missing one. Saves go to `written`, or are cancelled. */
function installFiles(files: Record<string, string>, savePath: string | null) {
  const written: { path: string; data: Uint8Array }[] = [];
  const ipc = installFakeIpc((name, args) => {
    if (name !== 'read_pdf_base64') return null;
    const text = files[args.pdfPath as string];
    if (text === undefined) throw new Error('IO error: No such file or directory (os error 2)');
    return text;
  });
  window.__QUORVANE_IPC__!.shell = async (op: string, args: Record<string, unknown>) => {
    if (op === SHELL_OPS.save) return savePath;
    if (op === SHELL_OPS.writeFile) written.push({ path: args.path as string, data: args.data as Uint8Array });
    return null;
  };
  return { ipc, written };
}

describe('joined PDF and archive of the submitted list', () => {
  let pdf: string;
  beforeEach(async () => {
    pdf = await onePagePdf();
  });

  it('joins the readable PDFs in list order and counts a damaged one as skipped', async () => {
    const rows = [1, 2, 3, 4, 5].map((id) => row(id));
    const files = Object.fromEntries(rows.map((r) => [r.pdf_path as string, pdf]));
    files['/data/downloads/3.pdf'] = Buffer.from('%PDF-1.4 broken').toString('base64');
    const { written } = installFiles(files, '/home/u/out.pdf');
    const steps: string[] = [];
    const result = await mergeSubmittedPdfs([...rows, row(6, { pdf_path: null })], 'base', (c, t, l) =>
      steps.push(`${c}/${t} ${l}`),
    );
    expect(result).toEqual({ ok: true, taken: 4, skipped: 1 });
    expect(steps).toEqual(['1/5 F1', '2/5 F2', '3/5 F3', '4/5 F4', '5/5 F5']);
    expect(written).toHaveLength(1);
    const merged = await PDFDocument.load(written[0]!.data);
    expect(merged.getPageCount()).toBe(4);
  });

  it('writes nothing when the dialog is cancelled or every file is skipped', async () => {
    const { written } = installFiles({ '/data/downloads/1.pdf': pdf }, null);
    expect(await mergeSubmittedPdfs([row(1)], 'base', () => {})).toEqual({ ok: false, taken: 0, skipped: 0 });
    installFiles({}, '/home/u/out.zip');
    expect(await zipSubmittedPdfs([row(1), row(2)], 'base', () => {})).toEqual({ ok: false, taken: 0, skipped: 2 });
    expect(written).toHaveLength(0);
  });

  it('stores each PDF unchanged under a unique, safe entry name', async () => {
    const rows = [
      row(1),
      row(2, { numar_factura: 'F1' }),
      row(3, { numar_factura: 'F1' }),
      row(4, { beneficiar: 'A/B: C' }),
    ];
    const files = Object.fromEntries(rows.map((r) => [r.pdf_path as string, pdf]));
    const { written } = installFiles(files, '/home/u/out.zip');
    expect(await zipSubmittedPdfs(rows, 'base', () => {})).toEqual({ ok: true, taken: 4, skipped: 0 });
    const entries = unzipSync(written[0]!.data);
    expect(Object.keys(entries)).toEqual([
      'F1_2026-03-01_Beta SRL.pdf',
      'F1_2026-03-01_Beta SRL_1.pdf',
      'F1_2026-03-01_Beta SRL_2.pdf',
      'F4_2026-03-01_A_B_ C.pdf',
    ]);
    expect(Buffer.from(entries['F4_2026-03-01_A_B_ C.pdf']!).toString('base64')).toBe(pdf);
    expect(strFromU8(entries['F1_2026-03-01_Beta SRL.pdf']!.slice(0, 5))).toBe('%PDF-');
  });
});

describe('workbook of the submitted list', () => {
  it('writes each amount as a number in its own currency and keeps the nine columns', async () => {
    const bytes = await buildSubmittedWorkbook([
      row(1, { valoare: 605, moneda: 'EUR' }),
      row(2, { valoare: 1250.5, moneda: 'RON' }),
      row(3, { valoare: 99, moneda: null }),
      row(4, { valoare: null, moneda: 'EUR' }),
    ]);
    const { default: ExcelJS } = await import('exceljs');
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes as unknown as ArrayBuffer);
    const sheet = book.getWorksheet('Facturi depuse')!;
    expect(sheet.getRow(1).cellCount).toBe(9);
    expect(sheet.getRow(1).getCell(5).value).toBe('Valoare');
    const amount = (r: number) => {
      const cell = sheet.getRow(r).getCell(5);
      return [cell.value, cell.numFmt ?? ''];
    };
    expect([2, 3, 4, 5].map(amount)).toEqual([
      [605, '#,##0.00 "EUR"'],
      [1250.5, '#,##0.00 "RON"'],
      [99, '#,##0.00 "RON"'],
      [null, ''],
    ]);
  });
});
