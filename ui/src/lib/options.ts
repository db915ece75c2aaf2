/** The payment modes offered for a receipt, in the order the forms and the filter list them. */
export const receiptPaymentModes: readonly { value: string; label: string }[] = [
  { value: 'numerar', label: 'Numerar' },
  { value: 'card', label: 'Card' },
  { value: 'transfer', label: 'Transfer bancar' },
  { value: 'OP', label: 'Ordin de plata' },
];
