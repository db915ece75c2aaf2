import type { ReactNode } from 'react';

/** A titled card of the settings screen; its heading names the region for assistive technology and tests. */
export function SettingsCard({
  id,
  title,
  action,
  children,
}: {
  id: string;
  title: string;
  action?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section aria-labelledby={id} className="rounded-lg border border-gray-200 bg-white p-4 shadow-sm">
      <div className="mb-3 flex items-center justify-between">
        <h2 id={id} className="text-lg font-semibold">
          {title}
        </h2>
        {action}
      </div>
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

export const inputClass = 'w-full rounded border border-gray-300 px-2 py-1.5 text-sm';
export const labelClass = 'mb-1 block text-xs font-medium text-gray-600';
export const primaryButton =
  'rounded bg-blue-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-blue-700 disabled:opacity-50';
export const secondaryButton =
  'rounded border border-gray-300 bg-white px-3 py-1.5 text-sm font-medium text-gray-700 hover:bg-gray-50';
export const dangerButton = 'rounded bg-red-600 px-2 py-1 text-xs font-medium text-white hover:bg-red-700';
