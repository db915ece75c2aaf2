import pdfMake from 'pdfmake/build/pdfmake';
import vfs from 'pdfmake/build/vfs_fonts';
import type { TDocumentDefinitions } from 'pdfmake/interfaces';

// Every document the interface builds is set in Roboto. The four files come inside the bundle, from the PDF
// builder's own package, and go into its in-memory file store once: nothing is read from disk or the network.

export const PDF_FONT = 'Roboto';

export const ROBOTO_FILES = {
  normal: 'Roboto-Regular.ttf',
  bold: 'Roboto-Medium.ttf',
  italics: 'Roboto-Italic.ttf',
  bolditalics: 'Roboto-MediumItalic.ttf',
} as const;

let ready = false;

/** Loads the fonts into the builder; called when the interface loads, and safe to call again. */
export function setupPdfBuilder(): void {
  if (ready) return;
  const files: Record<string, string> = {};
  for (const name of Object.values(ROBOTO_FILES)) {
    const data = (vfs as Record<string, string | undefined>)[name];
    if (typeof data !== 'string') throw new Error(`PDF font ${name} is missing from the bundle`);
    files[name] = data;
  }
  pdfMake.addVirtualFileSystem(files);
  pdfMake.setFonts({ [PDF_FONT]: { ...ROBOTO_FILES } });
  ready = true;
}

export type PdfDocument = TDocumentDefinitions;

/** Lays out and renders the document into PDF bytes in memory. */
export async function renderPdf(doc: PdfDocument): Promise<Uint8Array> {
  setupPdfBuilder();
  const buffer = await pdfMake.createPdf(doc).getBuffer();
  return new Uint8Array(buffer.buffer, buffer.byteOffset, buffer.byteLength);
}

/** Renders the document as a Blob, for an in-memory address the web view's PDF viewer shows. */
export async function renderPdfBlob(doc: PdfDocument): Promise<Blob> {
  const bytes = await renderPdf(doc);
  return new Blob([bytes as BlobPart], { type: 'application/pdf' });
}
