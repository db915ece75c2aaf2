import { useEffect, useMemo, useState } from 'react';
import { Link } from 'react-router-dom';
import { useSubmissionDeadline } from '../api/queries';
import type { SubmissionDeadline } from '../api/types';
import { daysBetween, todayIso } from '../lib/dates';
import { nounFor, formatCount } from '../lib/plural';
import { useAppStore } from './store';

/** Days the law gives to send an issued invoice to the e-invoicing system. */
const TERM_DAYS = 5;

export interface DeadlineState {
  text: string;
  urgent: boolean;
}

/**
 * The banner's text from the core's two figures: how many invoices still wait (not cancelled, neither "depusa" nor
 * "validata") and the oldest issue date among them.
 */
export function deadlineState(figures: SubmissionDeadline | undefined, today: string): DeadlineState | null {
  if (!figures || !(figures.netransmise > 0) || !figures.cea_mai_veche) return null;
  const count = figures.netransmise;
  const remaining = TERM_DAYS - daysBetween(figures.cea_mai_veche, today);
  const waiting = `${formatCount(count)} ${nounFor(count, { one: 'factură netransmisă', many: 'facturi netransmise' })} în SPV`;
  const term =
    remaining >= 1
      ? `${remaining} ${remaining === 1 ? 'zi rămasă' : 'zile rămase'} pentru cea mai veche`
      : 'Termenul de 5 zile a expirat!';
  return { text: `${waiting} — ${term}`, urgent: remaining <= 1 };
}

/**
 * False until the commit that drew the caller is over: the screen drawn with it has asked for its own rows by then.
 */
function useAfterScreen() {
  const [after, setAfter] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setAfter(true), 0);
    return () => clearTimeout(timer);
  }, []);
  return after;
}

export function SubmissionDeadlineBanner({ firmaId }: { firmaId: number }) {
  // Two figures, not the invoice list: the banner is on every screen, and a company may have years of invoices.
  const modTest = useAppStore((s) => s.activeCompany?.mod_test ?? false);
  // Asked after the screen's own figures: the core answers one call at a time, and counting a large company's
  // waiting invoices would hold the screen's first rows behind the banner.
  const figures = useSubmissionDeadline(firmaId, modTest, useAfterScreen());
  // Worked out again when the figures change, not when the date does.
  const state = useMemo(() => deadlineState(figures.data, todayIso()), [figures.data]);
  if (!state) return null;
  return (
    <Link
      to="/depunere"
      data-urgent={state.urgent}
      className={`block px-4 py-1 text-center text-xs font-medium text-white ${state.urgent ? 'bg-red-600' : 'bg-amber-500'}`}
    >
      {state.text}
    </Link>
  );
}
