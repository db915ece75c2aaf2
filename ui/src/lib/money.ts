// Amounts in the Romanian form: "." between thousands, a decimal comma, exactly two decimals and the currency code
// after the number ("1.234,50 RON").

const formatters = new Map<string, Intl.NumberFormat>();

function formatterFor(currency: string): Intl.NumberFormat {
  let formatter = formatters.get(currency);
  if (!formatter) {
    formatter = new Intl.NumberFormat('ro-RO', {
      style: 'currency',
      currency,
      currencyDisplay: 'code',
      minimumFractionDigits: 2,
      maximumFractionDigits: 2,
    });
    formatters.set(currency, formatter);
  }
  return formatter;
}

const grouped = new Intl.NumberFormat('ro-RO', {
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});

export function formatMoney(amount: number, currency = 'RON'): string {
  // A negative amount that shows as nothing (a storno line's -0) reads 0,00, not -0,00.
  const value = Math.abs(amount) < 0.005 ? 0 : amount;
  try {
    return formatterFor(currency).format(value);
  } catch {
    // Not a currency code the formatter knows: the number in the same form, the text as it was given.
    return `${grouped.format(value)}\u00a0${currency}`;
  }
}
