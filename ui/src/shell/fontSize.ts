// The text size is the one setting the interface keeps outside the database: a decimal text in the web view's local
// storage. The stylesheet sizes everything in rem, so the root's font size scales the whole interface.

export const FONT_SIZE_KEY = 'quorv-font-size';
export const DEFAULT_FONT_SIZE = 16;
export const MIN_FONT_SIZE = 12;
export const MAX_FONT_SIZE = 32;

export function clampFontSize(px: number): number {
  if (px < MIN_FONT_SIZE) return MIN_FONT_SIZE;
  if (px > MAX_FONT_SIZE) return MAX_FONT_SIZE;
  return px;
}

/** The stored size, clamped; 16 when storage cannot be read or holds nothing that reads as a number. */
export function readStoredFontSize(): number {
  let text: string | null;
  try {
    text = window.localStorage.getItem(FONT_SIZE_KEY);
  } catch {
    return DEFAULT_FONT_SIZE;
  }
  if (text === null || text.trim() === '') return DEFAULT_FONT_SIZE;
  const px = Number(text);
  if (Number.isNaN(px)) return DEFAULT_FONT_SIZE;
  return clampFontSize(px);
}

/** Returns false when storage refused the write: the caller then leaves the size as it was. */
export function writeStoredFontSize(px: number): boolean {
  try {
    window.localStorage.setItem(FONT_SIZE_KEY, String(px));
    return true;
  } catch {
    return false;
  }
}

export function applyRootFontSize(px: number): void {
  document.documentElement.style.fontSize = `${px}px`;
}

/**
 * readStoredFontSize and applyRootFontSize as one script for index.html, which holds the first screen's markup: it
 * runs while the page is read, so that the first drawing, which comes before the bundle, already has the stored size.
 */
export const FONT_SIZE_PAGE_SCRIPT =
  `(function(){var p=${DEFAULT_FONT_SIZE};try{var t=localStorage.getItem(${JSON.stringify(FONT_SIZE_KEY)});` +
  `if(t!==null&&t.trim()!==''){var n=Number(t);if(!isNaN(n))p=Math.min(${MAX_FONT_SIZE},Math.max(${MIN_FONT_SIZE},n));}}` +
  `catch(e){}if(p!==${DEFAULT_FONT_SIZE})document.documentElement.style.fontSize=p+'px';})();`;
