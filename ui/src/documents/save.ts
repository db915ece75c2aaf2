import { saveDialog, writeFile, type FileFilter } from '../shell/facilities';
import { renderPdf, type PdfDocument } from './pdf';

export const PDF_FILTER: FileFilter = { name: 'PDF', extensions: ['pdf'] };
export const EXCEL_FILTER: FileFilter = { name: 'Excel', extensions: ['xlsx'] };
export const ZIP_FILTER: FileFilter = { name: 'ZIP', extensions: ['zip'] };

/**
 * The save flow of every document and export: the system's save dialog proposes the name; a cancel stops quietly
 * (false); otherwise the content is rendered and written whole to the chosen path (true). A failure of the dialog,
 * the rendering or the write rejects, and the calling screen decides what to show.
 */
export async function saveFile(options: {
  defaultPath: string;
  filter: FileFilter;
  render: () => Promise<Uint8Array> | Uint8Array;
}): Promise<boolean> {
  const path = await saveDialog({ defaultPath: options.defaultPath, filters: [options.filter] });
  if (path === null) return false;
  const bytes = await options.render();
  await writeFile(path, bytes);
  return true;
}

/** Saves a built document description as a PDF file. */
export function savePdf(doc: PdfDocument, defaultPath: string): Promise<boolean> {
  return saveFile({ defaultPath, filter: PDF_FILTER, render: () => renderPdf(doc) });
}
