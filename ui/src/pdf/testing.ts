// Test helpers for document descriptions: the texts a description prints, in reading order, and the text of a
// rendered document read back by poppler's pdftotext.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { renderPdf, type PdfDocument } from './pdf';

/** Whether this machine has pdftotext; the read-back tests are skipped where it has not. */
export const hasPdftotext = (() => {
  try {
    execFileSync('pdftotext', ['-v'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();

/**
 * The document rendered to a file and read back as pdftotext sees it: the page layout kept, or in the order the
 * texts were written ('raw'), where a text broken over lines inside a column stays in one piece between its breaks.
 */
export async function readBackPdf(doc: PdfDocument, mode: 'layout' | 'raw' = 'layout'): Promise<string> {
  const dir = mkdtempSync(join(tmpdir(), 'quorvane-pdf-'));
  try {
    const file = join(dir, 'document.pdf');
    writeFileSync(file, await renderPdf(doc));
    // Only what lies on the A4 paper: a text pushed past its edge is lost in print, and so in the reading.
    const paper = ['-x', '0', '-y', '0', '-W', '595', '-H', '842'];
    return execFileSync('pdftotext', [`-${mode}`, ...paper, file, '-'], { encoding: 'utf8' });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Every text of the description, each text run joined, in document order. */
export function textsOf(node: unknown): string[] {
  const out: string[] = [];
  const walk = (n: unknown): void => {
    if (typeof n === 'string') {
      out.push(n);
      return;
    }
    if (Array.isArray(n)) {
      n.forEach(walk);
      return;
    }
    if (n === null || typeof n !== 'object') return;
    const o = n as Record<string, unknown>;
    if ('text' in o) {
      out.push(runText(o.text));
      return;
    }
    for (const key of ['stack', 'columns', 'content']) if (key in o) walk(o[key]);
    if (o.table && typeof o.table === 'object') walk((o.table as { body: unknown }).body);
  };
  const runText = (t: unknown): string =>
    typeof t === 'string' || typeof t === 'number'
      ? String(t)
      : Array.isArray(t)
        ? t.map(runText).join('')
        : t && typeof t === 'object' && 'text' in t
          ? runText((t as { text: unknown }).text)
          : '';
  walk(node);
  return out;
}
