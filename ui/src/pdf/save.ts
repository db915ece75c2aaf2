import { saveDialog, writeFile, type FileFilter } from '../shell/facilities';
import { renderPdf, type PdfDocument } from './pdf';

export const PDF_FILTER: FileFilter = { name: 'PDF', extensions: ['pdf'] };
export const EXCEL_FILTER: FileFilter = { name: 'Excel', extensions: ['xlsx'] };
export const ZIP_FILTER: FileFilter = { name: 'ZIP', extensions: ['zip'] };

// Characters no file name may hold on one of the systems a document travels to, and the control characters. A series
// text may hold "/", "\" or ":", which would otherwise turn the proposed name into a path.
const UNSAFE_NAME_CHARACTERS = /[\\/:*?"<>|\u0000-\u001f\u007f]/g;

/** The longest file name the file systems we write to accept, in UTF-8 bytes. */
export const MAX_FILE_NAME_BYTES = 255;

const utf8 = new TextEncoder();
const byteLength = (text: string) => utf8.encode(text).length;

/** The first characters of `text` that fit in `maxBytes` UTF-8 bytes; never half a character. */
function cutToBytes(text: string, maxBytes: number): string {
  let out = '';
  let used = 0;
  for (const ch of text) {
    const size = byteLength(ch);
    if (used + size > maxBytes) break;
    out += ch;
    used += size;
  }
  return out;
}

/** `stem` shortened on a character boundary so that `stem + tail` fits; the tail (an extension, a "_2.pdf") stays. */
export function fitWithTail(stem: string, tail: string, maxBytes = MAX_FILE_NAME_BYTES): string {
  const room = maxBytes - byteLength(tail);
  if (room <= 0) return cutToBytes(tail, maxBytes);
  return cutToBytes(stem, room) + tail;
}

/**
 * The name cut to fit a file name: the extension (from the last "." after the first character) is kept and the part
 * before it is shortened, never inside a character. A name that fits is returned as it is.
 */
export function fitFileName(name: string, maxBytes = MAX_FILE_NAME_BYTES): string {
  if (byteLength(name) <= maxBytes) return name;
  const dot = name.lastIndexOf('.');
  const extension = dot > 0 ? name.slice(dot) : '';
  if (extension === '' || byteLength(extension) >= maxBytes) return cutToBytes(name, maxBytes);
  return fitWithTail(name.slice(0, dot), extension, maxBytes);
}

/**
 * The proposed name with every character a file name cannot hold replaced by "_", cut to what a file system takes
 * (a long series would otherwise make a name the save fails on).
 */
export function safeFileName(name: string): string {
  const safe = fitFileName(name.replace(UNSAFE_NAME_CHARACTERS, '_').trim()).trim();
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
