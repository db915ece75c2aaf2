import type { ReactNode, RefObject } from 'react';
import { useVirtualRows } from './virtualRows';

/** The height a list's scroll box may take: the window less the page's heading and filters, never under 16rem. */
export const LIST_BOX_STYLE = { maxHeight: 'max(16rem, calc(100vh - 20rem))' } as const;

/**
 * The rows of a table body that are in its scroll box `box`, with empty rows standing in for the others. `render`
 * draws one row; it passes `measure` to the row element's `ref` so the row height follows the text size.
 */
export function VirtualBody<T>({
  box,
  items,
  estimate = 41,
  render,
}: {
  box: RefObject<HTMLElement | null>;
  items: readonly T[];
  estimate?: number;
  render: (item: T, index: number, measure: ((row: HTMLElement | null) => void) | undefined) => ReactNode;
}) {
  const rows = useVirtualRows(box, { count: items.length, estimate });
  const drawn: ReactNode[] = [];
  for (let i = rows.start; i < rows.end; i++)
    drawn.push(render(items[i]!, i, i === rows.start ? rows.measure : undefined));
  return (
    <>
      {rows.before > 0 && <tr aria-hidden="true" style={{ height: rows.before }} />}
      {drawn}
      {rows.after > 0 && <tr aria-hidden="true" style={{ height: rows.after }} />}
    </>
  );
}
