import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { errorText } from '../../api/invoke';
import { confirmAction } from '../../lib/confirm';
import { smallDangerButton, wrapAnywhere } from '../../lib/controls';
import { OutcomeBox, useOutcome, type Outcome, type OutcomeState } from '../../lib/MessageArea';
import { useAppStore } from '../../shell/store';

export { dangerButton, inputClass, labelClass, primaryButton, secondaryButton } from '../../lib/controls';
export { Field, InputField } from '../../lib/LabelledField';

/**
 * A titled card of the settings screen; its heading names the region for assistive technology and tests. The
 * section's own messages stand under the heading, just above the form they answer, not at the top of the page.
 */
export function SettingsCard({
  id,
  title,
  action,
  message,
  children,
}: {
  id: string;
  title: string;
  action?: ReactNode;
  message?: OutcomeState;
  children: ReactNode;
}) {
  return (
    <section aria-labelledby={id} className="rounded-lg border border-gray-200 bg-white p-4 shadow-sm">
      <div className="mb-3 flex flex-wrap items-center justify-between gap-2">
        <h2 id={id} className="min-w-0 text-lg font-semibold [overflow-wrap:anywhere]">
          {title}
        </h2>
        {action}
      </div>
      {message && <OutcomeBox outcome={message.outcome} onClose={message.clear} />}
      {children}
    </section>
  );
}

/** The one message of the settings screen and the section (with the record it answers) that raised it. */
interface PageMessage {
  owner: string;
  outcome: Outcome;
}

const PageMessageContext = createContext<{
  current: PageMessage | null;
  set: (change: (current: PageMessage | null) => PageMessage | null) => void;
} | null>(null);

/**
 * The settings screen holds one message at a time, drawn in the section that raised it: a later action anywhere on the
 * screen replaces it, and another active company takes away every message, since each was about the company left or
 * an action before the switch.
 */
export function SettingsMessages({ children }: { children: ReactNode }) {
  const [current, setCurrent] = useState<PageMessage | null>(null);
  const activeId = useAppStore((s) => s.activeCompany?.id);
  const previous = useRef(activeId);
  useEffect(() => {
    const from = previous.current;
    previous.current = activeId;
    // The active company deleted from this screen leaves none active: its "Firmă ștearsă." stays.
    if (activeId !== undefined && from !== activeId) setCurrent(null);
  }, [activeId]);
  const value = useMemo(() => ({ current, set: setCurrent }), [current]);
  return <PageMessageContext.Provider value={value}>{children}</PageMessageContext.Provider>;
}

/**
 * A section's messages on the settings screen. `owner` names the section and, for a section of the active company, the
 * company: a message is shown only where, and for what, it was raised. Outside the screen's frame (a section drawn
 * alone) the section keeps its own.
 */
export function useSectionOutcome(owner: string): OutcomeState {
  const page = useContext(PageMessageContext);
  const own = useOutcome();
  const set = page?.set;
  const ok = useCallback((text: string) => set?.(() => ({ owner, outcome: { tone: 'success', text } })), [set, owner]);
  const fail = useCallback((text: string) => set?.(() => ({ owner, outcome: { tone: 'error', text } })), [set, owner]);
  // A section clears when the user closes its message or begins another action: the screen's message goes either way.
  const clear = useCallback(() => set?.(() => null), [set]);
  if (!page) return own;
  return { outcome: page.current?.owner === owner ? page.current.outcome : null, ok, fail, clear };
}

/** The "Da" / "Nu" pill that switches a rate or a unit on and off. */
export function ActivePill({ active, onClick }: { active: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className={`rounded-full px-2 py-0.5 text-xs font-medium ${
        active ? 'bg-green-100 text-green-800 hover:bg-green-200' : 'bg-gray-200 text-gray-700 hover:bg-gray-300'
      }`}
    >
      {active ? 'Da' : 'Nu'}
    </button>
  );
}

/** A failed step of a section, told in the section's own message. */
function failIn(message: OutcomeState, error: unknown) {
  message.fail(`Eroare: ${errorText(error)}`);
}

/**
 * Switching a unit or a rate on and off, and deleting it once the user agrees to `question`; `deleted` is the message
 * after a deletion.
 */
export function switchAndDelete<T extends { id: number; activa: boolean }>({
  message,
  update,
  remove,
  question,
  deleted,
}: {
  message: OutcomeState;
  update: (change: { id: number; data: { activa: boolean } }) => Promise<unknown>;
  remove: (id: number) => Promise<unknown>;
  question: (item: T) => string;
  deleted: string;
}) {
  return {
    onToggle: async (item: T) => {
      try {
        await update({ id: item.id, data: { activa: !item.activa } });
      } catch (error) {
        failIn(message, error);
      }
    },
    onDelete: async (item: T) => {
      if (!(await confirmAction(question(item), 'Confirmare ștergere'))) return;
      try {
        await remove(item.id);
        message.ok(deleted);
      } catch (error) {
        failIn(message, error);
      }
    },
  };
}

/** A section's list under its headings; until the list has rows, `loadingText` stands in its place. */
export function SettingsTable({
  headers,
  hasRows,
  loadingText,
  children,
}: {
  headers: string[];
  hasRows: boolean;
  loadingText: string;
  children: ReactNode;
}) {
  if (!hasRows) return <p className="text-sm text-gray-500">{loadingText}</p>;
  return (
    <table className="w-full text-left text-sm">
      <thead className={`border-b border-gray-200 text-xs uppercase text-gray-500 ${wrapAnywhere}`}>
        <tr>
          {headers.map((h) => (
            <th key={h} className="py-2">
              {h}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>{children}</tbody>
    </table>
  );
}

/** The last cells of a unit's or a rate's row: the pill that switches it and its delete button. */
export function SwitchAndDeleteCells({
  active,
  onToggle,
  onDelete,
}: {
  active: boolean;
  onToggle: () => void;
  onDelete: () => void;
}) {
  return (
    <>
      <td className="py-2">
        <ActivePill active={active} onClick={onToggle} />
      </td>
      <td className="py-2">
        <button type="button" onClick={onDelete} className={smallDangerButton}>
          Șterge
        </button>
      </td>
    </>
  );
}
