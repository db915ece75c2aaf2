// Numbers as the printed documents show them: Romanian grouping ("." between thousands, "," before the decimals),
// no currency sign. Written out by hand so that a document reads the same whatever locale data the web view has.

function grouped(whole: string): string {
  return whole.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

/** Whole hundredths or thousandths of the value, the product's binary error cut off before rounding. */
function scaled(value: number, decimals: number): number {
  return Math.round(Number((Math.abs(value) * 10 ** decimals).toPrecision(15)));
}

function formatFixed(value: number, decimals: number): string {
  if (!Number.isFinite(value)) value = 0;
  const units = scaled(value, decimals);
  const text = String(units).padStart(decimals + 1, '0');
  const whole = text.slice(0, text.length - decimals);
  const fraction = text.slice(text.length - decimals);
  // A value that rounds to nothing prints without a sign.
  const sign = value < 0 && units > 0 ? '-' : '';
  return `${sign}${grouped(whole)},${fraction}`;
}

/** Exactly two decimals: 1234.5 → "1.234,50". */
export function formatPdfNumber(value: number): string {
  return formatFixed(value, 2);
}

/**
 * A quantity: two decimals, or three when the third is not zero (an invoice made from a proforma may carry them), so
 * that quantity × price still reads as the printed value.
 */
export function formatPdfQuantity(value: number): string {
  const three = formatFixed(value, 3);
  return three.endsWith('0') ? three.slice(0, -1) : three;
}

/** An amount and its currency: "1.234,50 RON"; an empty currency reads RON. */
export function formatPdfAmount(value: number, currency: string | null | undefined): string {
  return `${formatPdfNumber(value)} ${currency || 'RON'}`;
}
