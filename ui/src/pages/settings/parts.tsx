import type { ReactNode } from 'react';
import { OutcomeBox, type OutcomeState } from '../../lib/MessageArea';

export { dangerButton, inputClass, labelClass, primaryButton, secondaryButton } from '../../lib/controls';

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
