import type { ReactNode, RefObject } from 'react';
import { primaryButton, secondaryButton, wrapAnywhere } from '../../lib/controls';
import { LIST_BOX_STYLE } from '../../lib/VirtualBody';

// The frame the clients and articles screens share: the heading with its add button, the add-or-edit form's card and
// the records' table.

/** The screen's title, a line under it (the company and its count of records) and the add button. */
export function RecordsHeading({
  title,
  subtitle,
  addLabel,
  onAdd,
}: {
  title: string;
  subtitle: string;
  addLabel: string;
  onAdd: () => void;
}) {
  return (
    <div className="flex flex-wrap items-start justify-between gap-2">
      <div className="min-w-0">
        <h1 className="text-2xl font-bold">{title}</h1>
        <p className={`text-sm text-gray-600 ${wrapAnywhere}`}>{subtitle}</p>
      </div>
      <button type="button" onClick={onAdd} className={primaryButton}>
        {addLabel}
      </button>
    </div>
  );
}

/** The add-or-edit form: its title, its fields, then "Salvează" (or "Adaugă" for a new record) and "Ieșire". */
export function RecordFormCard({
  testId,
  title,
  editing,
  saving,
  onSave,
  onExit,
  children,
}: {
  testId: string;
  title: string;
  editing: boolean;
  saving: boolean;
  onSave: () => void;
  onExit: () => void;
  children: ReactNode;
}) {
  return (
    <div data-testid={testId} className="rounded-lg border border-gray-200 bg-white p-4 shadow-sm">
      <h2 className="mb-3 text-lg font-semibold">{title}</h2>
      {children}
      <div className="mt-4 flex gap-2">
        <button type="button" onClick={onSave} disabled={saving} className={primaryButton}>
          {editing ? 'Salvează' : 'Adaugă'}
        </button>
        <button type="button" onClick={onExit} className={secondaryButton}>
          Ieșire
        </button>
      </div>
    </div>
  );
}

/**
 * The records' table in its scroll box `box`: its heading cells, then a line while loading, a line when nothing is
 * shown, or the rows (those in the box, drawn by the caller).
 */
export function RecordTable({
  box,
  testId,
  head,
  columns,
  loading,
  empty,
  emptyText,
  children,
}: {
  box: RefObject<HTMLDivElement | null>;
  testId: string;
  head: ReactNode;
  columns: number;
  loading: boolean;
  empty: boolean;
  emptyText: string;
  children: ReactNode;
}) {
  const line = (text: string) => (
    <tr>
      <td colSpan={columns} className="px-2 py-4 text-center text-gray-500">
        {text}
      </td>
    </tr>
  );
  return (
    <div
      ref={box}
      data-testid={testId}
      style={LIST_BOX_STYLE}
      className="overflow-auto rounded-lg border border-gray-200 bg-white shadow-sm"
    >
      <table className="w-full text-left text-sm">
        <thead
          className={`sticky top-0 z-10 border-b border-gray-200 bg-gray-50 text-xs uppercase text-gray-500 ${wrapAnywhere}`}
        >
          <tr>{head}</tr>
        </thead>
        <tbody>{loading ? line('Se încarcă...') : empty ? line(emptyText) : children}</tbody>
      </table>
    </div>
  );
}
