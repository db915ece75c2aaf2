import { useMemo } from 'react';
import { Link } from 'react-router-dom';
import { useInvoices } from '../api/queries';
import type { Invoice } from '../api/types';
import { daysBetween, todayIso } from '../lib/dates';
import { useAppStore } from './store';

/** Days the law gives to send an issued invoice to the e-invoicing system. */
const TERM_DAYS = 5;

export interface DeadlineState {
  text: string;
  urgent: boolean;
}

/** Not cancelled and not yet accepted: no status, "incarcata", "eroare" and every other value still wait. */
function waitsForTransmission(invoice: Invoice): boolean {
  return !invoice.anulata && invoice.status_depunere !== 'depusa' && invoice.status_depunere !== 'validata';
}

export function deadlineState(invoices: readonly Invoice[] | undefined, today: string): DeadlineState | null {
  const pending = (invoices ?? []).filter(waitsForTransmission);
  if (pending.length === 0) return null;
  const oldest = pending.reduce(
    (min, inv) => (inv.data_emitere < min ? inv.data_emitere : min),
    pending[0]!.data_emitere,
  );
  const remaining = TERM_DAYS - daysBetween(oldest, today);
  const count = pending.length === 1 ? '1 factură netransmisă în SPV' : `${pending.length} facturi netransmise în SPV`;
  const term =
    remaining >= 1
      ? `${remaining} ${remaining === 1 ? 'zi rămasă' : 'zile rămase'} pentru cea mai veche`
      : 'Termenul de 5 zile a expirat!';
  return { text: `${count} — ${term}`, urgent: remaining <= 1 };
}

export function SubmissionDeadlineBanner({ firmaId }: { firmaId: number }) {
  const invoices = useInvoices(firmaId);
  // Worked out again when the list changes, not when the date does.
  const state = useMemo(() => deadlineState(invoices.data, todayIso()), [invoices.data]);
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
