// The builder sizes a '*' or 'auto' column to at least its longest word: one word without spaces (a name written
// with hyphens or underscores, a code) then widens its column past the page and pushes the columns beside it off
// the paper. Every column that holds a typed text is therefore given a fixed width; the builder breaks a word longer
// than its column inside the column.

/**
 * The widths of a table's columns that fill `textWidth` exactly: the one column given as 'rest' takes what the
 * others leave. `padding` is a cell's left and right padding together, `rule` the width of a vertical rule.
 */
export function fillingWidths(
  textWidth: number,
  widths: readonly (number | 'rest')[],
  padding: number,
  rule: number,
): number[] {
  const fixed = widths.reduce<number>((sum, w) => sum + (w === 'rest' ? 0 : w), 0);
  const offsets = widths.length * padding + (widths.length + 1) * rule;
  const rest = Math.max(0, textWidth - fixed - offsets);
  return widths.map((w) => (w === 'rest' ? rest : w));
}

// Advance widths of the document font, in ems, by kind of character, each at least the widest of its kind: an
// estimate that never falls short of the printed text.
const NARROW = new Set("ijlftrI.,:;!|'()[] ");
const WIDE = new Set('mwMW%@#&~–—');

function charWidth(c: string): number {
  if (NARROW.has(c)) return 0.36;
  if (WIDE.has(c)) return 0.9;
  if (c !== c.toLowerCase()) return 0.72;
  return 0.58;
}

/** A width at least that of `text` printed in the regular document font at `fontSize`. */
export function estimatedTextWidth(text: string, fontSize: number): number {
  let ems = 0;
  for (const c of text) ems += charWidth(c);
  return ems * fontSize;
}

/**
 * A column as wide as its widest text, between `min` and `max`: short texts such as unit names stay whole, and a
 * text wider than `max` breaks inside the column instead of widening it.
 */
export function fittedWidth(texts: readonly string[], fontSize: number, min: number, max: number): number {
  const widest = texts.reduce((w, t) => Math.max(w, estimatedTextWidth(t, fontSize)), 0);
  return Math.min(max, Math.max(min, Math.ceil(widest) + 1));
}
