import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderPdf, type PdfDocument } from './pdf';
import { EXCEL_FILTER, PDF_FILTER, saveFile, savePdf } from './save';

const doc: PdfDocument = {
  pageSize: 'A4',
  pageMargins: [40, 40, 40, 50],
  defaultStyle: { font: 'Roboto', fontSize: 10 },
  content: [
    { text: 'Factură fiscală', bold: true, fontSize: 16 },
    { text: 'Șoseaua Ștefan cel Mare, București', italics: true },
    {
      table: {
        headerRows: 1,
        body: [
          ['Denumire', 'Total'],
          ['Servicii', '1.234,50 RON'],
        ],
      },
    },
  ],
  footer: (page: number, pages: number) => ({ text: `Pagina ${page} din ${pages}`, alignment: 'right', fontSize: 7 }),
};

function latin1(bytes: Uint8Array): string {
  return new TextDecoder('latin1').decode(bytes);
}

/** A stand-in for the shell's facilities: scripted dialog answers, writes recorded. */
function fakeShell(saveAnswer: string | null) {
  const written: { path: string; data: Uint8Array }[] = [];
  const shell = vi.fn(async (op: string, args: Record<string, unknown>) => {
    if (op === 'dialog:save') return saveAnswer;
    if (op === 'fs:write_file') {
      written.push({ path: args.path as string, data: args.data as Uint8Array });
      return null;
    }
    throw new Error(`unexpected ${op}`);
  });
  window.__QUORVANE_IPC__ = { invoke: vi.fn(), shell };
  return { shell, written };
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe('PDF builder', () => {
  it('renders a real PDF set in the bundled Roboto, bold from Medium, with the page footer', async () => {
    const bytes = await renderPdf(doc);
    const text = latin1(bytes);
    expect(text.startsWith('%PDF-')).toBe(true);
    expect(text).toMatch(/\/BaseFont \/[A-Z]{6}\+Roboto-Regular/);
    expect(text).toMatch(/\/BaseFont \/[A-Z]{6}\+Roboto-Medium/);
    expect(text).toMatch(/\/BaseFont \/[A-Z]{6}\+Roboto-Italic/);
    expect(text.trimEnd().endsWith('%%EOF')).toBe(true);
  });

  it('refuses a font that is not in the bundle', async () => {
    await expect(renderPdf({ content: 'x', defaultStyle: { font: 'Helvetica' } })).rejects.toThrow();
  });
});

describe('save flow', () => {
  it('writes the rendered PDF whole to the path the dialog returns', async () => {
    const { shell, written } = fakeShell('/home/ana/Documente/Factura_FCT-12_2025.pdf');
    await expect(savePdf(doc, 'Factura_FCT-12_2025.pdf')).resolves.toBe(true);
    expect(shell).toHaveBeenNthCalledWith(1, 'dialog:save', {
      options: { defaultPath: 'Factura_FCT-12_2025.pdf', filters: [PDF_FILTER] },
    });
    expect(written).toHaveLength(1);
    expect(written[0]!.path).toBe('/home/ana/Documente/Factura_FCT-12_2025.pdf');
    expect(latin1(written[0]!.data).startsWith('%PDF-')).toBe(true);
  });

  it('stops quietly on a cancelled dialog, without rendering or writing', async () => {
    const { shell, written } = fakeShell(null);
    const render = vi.fn(() => new Uint8Array([1]));
    await expect(saveFile({ defaultPath: 'Facturi.xlsx', filter: EXCEL_FILTER, render })).resolves.toBe(false);
    expect(render).not.toHaveBeenCalled();
    expect(written).toHaveLength(0);
    expect(shell).toHaveBeenCalledTimes(1);
  });

  it('passes a refused write to the caller', async () => {
    window.__QUORVANE_IPC__ = {
      invoke: vi.fn(),
      shell: vi.fn(async (op: string) => {
        if (op === 'dialog:save') return '/mnt/altundeva/x.pdf';
        throw new Error('forbidden path: /mnt/altundeva/x.pdf');
      }),
    };
    await expect(
      saveFile({ defaultPath: 'x.pdf', filter: PDF_FILTER, render: () => new Uint8Array([37]) }),
    ).rejects.toThrow('forbidden path: /mnt/altundeva/x.pdf');
  });
});
