// The look of the interface's controls, in one place: every text field and drop-down has the same height as the
// buttons beside it, and a button of one kind looks the same on every screen. Sizes are in rem, so they follow the
// text size the user chose.

export type ButtonKind = 'primary' | 'secondary' | 'danger' | 'lookup';

const BUTTON_BASE =
  'inline-flex shrink-0 items-center justify-center gap-1 rounded font-medium disabled:cursor-not-allowed disabled:opacity-50';

const BUTTON_KIND: Record<ButtonKind, string> = {
  primary: 'bg-blue-600 text-white hover:bg-blue-700',
  secondary: 'border border-gray-300 bg-white text-gray-700 hover:bg-gray-50',
  danger: 'bg-red-600 text-white hover:bg-red-700',
  lookup: 'bg-indigo-600 text-white hover:bg-indigo-700',
};

/** "md" stands in a row of form controls (the same height as a field); "sm" is the compact one of table rows. */
export function buttonClass(kind: ButtonKind, size: 'md' | 'sm' = 'md'): string {
  const box = size === 'md' ? 'min-h-9 px-3 py-1 text-sm' : 'min-h-7 px-2 py-0.5 text-xs';
  return `${BUTTON_BASE} ${box} ${BUTTON_KIND[kind]}`;
}

export const primaryButton = buttonClass('primary');
export const secondaryButton = buttonClass('secondary');
export const dangerButton = buttonClass('danger');
export const smallSecondaryButton = buttonClass('secondary', 'sm');
export const smallDangerButton = buttonClass('danger', 'sm');

/** Text fields and drop-downs: one height, whatever the control; `controlClass` leaves the width to its place. */
export const controlClass =
  'block h-9 min-w-0 rounded border border-gray-300 bg-white px-2 text-sm focus:border-blue-500 focus:outline-none';
export const inputClass = `${controlClass} w-full`;
export const textAreaClass =
  'block w-full min-w-0 resize-none rounded border border-gray-300 bg-white px-2 py-1.5 text-sm focus:border-blue-500 focus:outline-none';
export const labelClass = 'mb-1 block text-xs font-medium text-gray-600';

/**
 * A cell or box holding a name the user typed: a name without spaces breaks anywhere rather than widening its table
 * past the page.
 */
export const wrapAnywhere = '[overflow-wrap:anywhere]';
