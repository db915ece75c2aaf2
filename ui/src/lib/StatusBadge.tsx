type Tone = 'gray' | 'green' | 'blue' | 'indigo' | 'red' | 'purple';

const STATUSES: Readonly<Record<string, { label: string; tone: Tone }>> = {
  validata: { label: 'Validată', tone: 'green' },
  incarcata: { label: 'Încărcată', tone: 'blue' },
  depusa: { label: 'Depusă', tone: 'indigo' },
  eroare: { label: 'Eroare', tone: 'red' },
  ok: { label: 'OK', tone: 'green' },
  nok: { label: 'Eroare', tone: 'red' },
  storno: { label: 'Storno', tone: 'purple' },
};

const TONES: Readonly<Record<Tone, string>> = {
  gray: 'bg-gray-100 text-gray-700',
  green: 'bg-green-100 text-green-800',
  blue: 'bg-blue-100 text-blue-800',
  indigo: 'bg-indigo-100 text-indigo-800',
  red: 'bg-red-100 text-red-800',
  purple: 'bg-purple-100 text-purple-800',
};

export function statusBadgeOf(status: string | null | undefined): { label: string; tone: Tone } {
  if (!status) return { label: 'Nouă', tone: 'gray' };
  return Object.prototype.hasOwnProperty.call(STATUSES, status)
    ? (STATUSES[status] as { label: string; tone: Tone })
    : { label: status, tone: 'gray' };
}

/** The pill of an invoice's submission state (`status_depunere`). */
export function StatusBadge({ status }: { status: string | null | undefined }) {
  const { label, tone } = statusBadgeOf(status);
  return (
    <span
      data-tone={tone}
      className={`inline-flex items-center rounded-full px-2 py-0.5 text-xs font-medium ${TONES[tone]}`}
    >
      {label}
    </span>
  );
}
