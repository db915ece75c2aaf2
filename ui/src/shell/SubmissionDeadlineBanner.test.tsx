// Day counting across a change of daylight-saving time needs a zone that has one.
process.env.TZ = 'Europe/Bucharest';

import { screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { invoice } from '../test/fixtures';
import { installFakeCore, resetStore } from '../test/fakeCore';
import { renderAt } from '../test/renderApp';
import { deadlineState } from './SubmissionDeadlineBanner';

describe('deadline of the oldest untransmitted invoice', () => {
  const today = '2025-04-02';
  const issued = (data_emitere: string, status_depunere: string | null = null, anulata = 0) =>
    invoice({ data_emitere, status_depunere, anulata });

  it.each([
    ['2025-04-02', '1 factură netransmisă în SPV — 5 zile rămase pentru cea mai veche', false],
    ['2025-03-30', '1 factură netransmisă în SPV — 2 zile rămase pentru cea mai veche', false],
    ['2025-03-29', '1 factură netransmisă în SPV — 1 zi rămasă pentru cea mai veche', true],
    ['2025-03-28', '1 factură netransmisă în SPV — Termenul de 5 zile a expirat!', true],
    ['2025-02-01', '1 factură netransmisă în SPV — Termenul de 5 zile a expirat!', true],
    ['2025-04-04', '1 factură netransmisă în SPV — 7 zile rămase pentru cea mai veche', false],
  ])('issued %s: %s (urgent %s)', (date, text, urgent) => {
    expect(deadlineState([issued(date)], today)).toEqual({ text, urgent });
  });

  it('counts whole days across the change to summer time', () => {
    // 2025-03-30 lasted 23 hours in Bucharest.
    expect(deadlineState([issued('2025-03-29')], '2025-03-31')?.text).toMatch(/— 3 zile rămase/);
    expect(deadlineState([issued('2025-10-25')], '2025-10-27')?.text).toMatch(/— 3 zile rămase/);
  });

  it('counts the invoices still waiting and dates the oldest of them', () => {
    const invoices = [
      issued('2025-03-31', 'eroare'),
      issued('2025-03-20', 'depusa'),
      issued('2025-03-21', null, 1),
      issued('2025-04-01', 'incarcata'),
      issued('2025-03-22', 'validata'),
      issued('2025-04-02', 'nok'),
    ];
    expect(deadlineState(invoices, today)).toEqual({
      text: '3 facturi netransmise în SPV — 3 zile rămase pentru cea mai veche',
      urgent: false,
    });
  });

  it.each([
    [[]],
    [undefined],
    [[invoice({ status_depunere: 'depusa' }), invoice({ status_depunere: 'validata' }), invoice({ anulata: 1 })]],
  ])('shows nothing when nothing waits: %j', (invoices) => {
    expect(deadlineState(invoices, today)).toBeNull();
  });
});

describe('banner', () => {
  beforeEach(() => {
    resetStore();
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2025, 3, 2, 10, 0));
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('links to the transmission screen, red when urgent', async () => {
    installFakeCore({ invoices: { 7: [invoice({ data_emitere: '2025-03-29' }), invoice({ id: 2 })] } });
    await renderAt('/');
    const banner = await screen.findByRole('link', { name: /facturi netransmise/ });
    expect(banner.textContent).toBe('2 facturi netransmise în SPV — Termenul de 5 zile a expirat!');
    expect(banner.getAttribute('href')).toBe('/depunere');
    expect(banner.className).toContain('bg-red-600');
  });

  it('is absent when the invoice list cannot be read', async () => {
    const { state } = installFakeCore({ failing: { list_invoices: 'Database error: x' } });
    await renderAt('/');
    await screen.findByRole('button', { name: 'PROD' });
    expect(state.activeId).toBe(7);
    expect(screen.queryByRole('link', { name: /netransmis/ })).toBeNull();
  });
});
