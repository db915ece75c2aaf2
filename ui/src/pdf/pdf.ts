import type { TDocumentDefinitions } from 'pdfmake/interfaces';

// Every document the interface builds is set in Roboto. The four files come inside the program, from the PDF
// builder's own package, and go into its in-memory file store once: nothing is read from disk or the network.
// The builder and its fonts are most of the interface's script, so they are a chunk of their own, loaded when
// the first document is made rather than before the first screen.

export const PDF_FONT = 'Roboto';

export const ROBOTO_FILES = {
  normal: 'Roboto-Regular.ttf',
  bold: 'Roboto-Medium.ttf',
  italics: 'Roboto-Italic.ttf',
  bolditalics: 'Roboto-MediumItalic.ttf',
} as const;

type PdfBuilder = typeof import('pdfmake/build/pdfmake');

let loading: Promise<PdfBuilder> | null = null;

async function loadBuilder(): Promise<PdfBuilder> {
  const [builderModule, fontsModule] = await Promise.all([
    import('pdfmake/build/pdfmake'),
    import('pdfmake/build/vfs_fonts'),
  ]);
  // A CommonJS module: the bundle gives it as the default export, the types as the module itself.
  const pdfMake = (builderModule as { default?: PdfBuilder }).default ?? builderModule;
  const vfs = fontsModule.default as Record<string, string | undefined>;
  const files: Record<string, string> = {};
  for (const name of Object.values(ROBOTO_FILES)) {
    const data = vfs[name];
    if (typeof data !== 'string') throw new Error(`PDF font ${name} is missing from the bundle`);
    files[name] = data;
  }
  pdfMake.addVirtualFileSystem(files);
  pdfMake.setFonts({ [PDF_FONT]: { ...ROBOTO_FILES } });
  return pdfMake;
}

/** The builder with the fonts loaded; the first call starts the load, later ones share it. A failed load is
 * tried again at the next call. */
function pdfBuilder(): Promise<PdfBuilder> {
  if (!loading) {
    loading = loadBuilder().catch((e: unknown) => {
      loading = null;
      throw e;
    });
  }
  return loading;
}

/** Starts loading the builder and its fonts, without waiting; safe to call again. */
export function setupPdfBuilder(): void {
  pdfBuilder().catch(() => {
    // Reported by the document that needs the builder, which tries the load again.
  });
}

export type PdfDocument = TDocumentDefinitions;

/** Lays out and renders the document into PDF bytes in memory. */
export async function renderPdf(doc: PdfDocument): Promise<Uint8Array> {
  const pdfMake = await pdfBuilder();
  const buffer = await pdfMake.createPdf(doc).getBuffer();
  return new Uint8Array(buffer.buffer, buffer.byteOffset, buffer.byteLength);
}

/** Renders the document as a Blob, for an in-memory address the web view's PDF viewer shows. */
export async function renderPdfBlob(doc: PdfDocument): Promise<Blob> {
  const bytes = await renderPdf(doc);
  return new Blob([bytes as BlobPart], { type: 'application/pdf' });
}
