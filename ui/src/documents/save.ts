import { saveDialog, writeFile, type FileFilter } from '../shell/facilities';
import { renderPdf, type PdfDocument } from './pdf';

export const PDF_FILTER: FileFilter = { name: 'PDF', extensions: ['pdf'] };
export const EXCEL_FILTER: FileFilter = { name: 'Excel', extensions: ['xlsx'] };
export const ZIP_FILTER: FileFilter = { name: 'ZIP', extensions: ['zip'] };

// Characters no file name may hold on one of the systems a document travels to, and the control characters. A series
// text may hold "/", "\" or ":", which would otherwise turn the proposed name into a path.
const UNSAFE_NAME_CHARACTERS = /[\\/:*?"<>|\u0000-\u001f\u007f]/g;

/** The proposed name with every character a file name cannot hold replaced by "_". */
export function safeFileName(name: string): string {
  const safe = name.replace(UNSAFE_NAME_CHARACTERS, '_').trim();
  // "." and ".." name folders, not files.
  return safe === '' || /^\.+$/.test(safe) ? '_' : safe;
}

/**
 * The save flow of every document and export: the system's save dialog proposes the name, made safe for the file
 * system (the shell adds the filter's extension when the user's name lacks it); a cancel stops quietly
 * (false); otherwise the content is rendered and written whole to the chosen path (true). A failure of the dialog,
 * the rendering or the write rejects, and the calling screen decides what to show.
 */
export async function saveFile(options: {
  defaultPath: string;
  filter: FileFilter;
  render: () => Promise<Uint8Array> | Uint8Array;
}): Promise<boolean> {
  const path = await saveDialog({ defaultPath: safeFileName(options.defaultPath), filters: [options.filter] });
  if (path === null) return false;
  const bytes = await options.render();
  await writeFile(path, bytes);
  return true;
}

/** Saves a built document description as a PDF file. */
export function savePdf(doc: PdfDocument, defaultPath: string): Promise<boolean> {
  return saveFile({ defaultPath, filter: PDF_FILTER, render: () => renderPdf(doc) });
}
