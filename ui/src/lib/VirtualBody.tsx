import type { ReactNode, RefObject } from 'react';
import { useVirtualRows, type VirtualWindow } from './virtualRows';

/** The height a list's scroll box may take: the window less the page's heading and filters, never under 16rem. */
export const LIST_BOX_STYLE = { maxHeight: 'max(16rem, calc(100vh - 20rem))' } as const;

type RenderRow<T> = (item: T, index: number, measure: ((row: HTMLElement | null) => void) | undefined) => ReactNode;

/**
 * The rows of a table body that are in its scroll box `box`, with empty rows standing in for the others. `render`
 * draws one row; it passes `measure` to the `ref` of the row's element (of each, when it draws more than one), so
 * the list's height follows the rows' own heights.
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
  render: RenderRow<T>;
}) {
  const view = useVirtualRows(box, { count: items.length, estimate });
  return <PagedBody view={view} columns={1} rowAt={(i) => items[i]} render={render} />;
}

/**
 * The drawn rows of a paged list: `view` from useVirtualRows, `rowAt` the row at an index or undefined while its page
 * is on the way (a plain row of `columns` cells stands in for it).
 */
export function PagedBody<T>({
  view,
  columns,
  rowAt,
  render,
}: {
  view: VirtualWindow & { rowHeight: number; measureRow: (index: number) => (row: HTMLElement | null) => void };
  columns: number;
  rowAt: (index: number) => T | undefined;
  render: RenderRow<T>;
}) {
  const drawn: ReactNode[] = [];
  for (let i = view.start; i < view.end; i++) {
    const item = rowAt(i);
    drawn.push(
      item === undefined ? (
        <tr key={`loading-${i}`} style={{ height: view.rowHeight }} className="border-b">
          <td colSpan={columns} className="text-gray-300">
            …
          </td>
        </tr>
      ) : (
        render(item, i, view.measureRow(i))
      ),
    );
  }
  return (
    <>
      {view.before > 0 && <tr aria-hidden="true" style={{ height: view.before }} />}
      {drawn}
      {view.after > 0 && <tr aria-hidden="true" style={{ height: view.after }} />}
    </>
  );
}
