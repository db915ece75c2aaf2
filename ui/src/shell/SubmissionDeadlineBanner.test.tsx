// Day counting across a change of daylight-saving time needs a zone that has one.
process.env.TZ = 'Europe/Bucharest';

import { screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Invoice } from '../api/types';
import { invoice } from '../test/fixtures';
import { installFakeCore, resetStore } from '../test/fakeCore';
import { calledCommands } from '../test/fakeIpc';
import { renderAt } from '../test/renderApp';
import { deadlineState } from './SubmissionDeadlineBanner';

describe('deadline of the oldest untransmitted invoice', () => {
  const today = '2025-04-02';
  const one = (cea_mai_veche: string) => ({ netransmise: 1, cea_mai_veche });

  it.each([
    ['2025-04-02', '1 factură netransmisă în SPV — 5 zile rămase pentru cea mai veche', false],
    ['2025-03-30', '1 factură netransmisă în SPV — 2 zile rămase pentru cea mai veche', false],
    ['2025-03-29', '1 factură netransmisă în SPV — 1 zi rămasă pentru cea mai veche', true],
    ['2025-03-28', '1 factură netransmisă în SPV — Termenul de 5 zile a expirat!', true],
    ['2025-02-01', '1 factură netransmisă în SPV — Termenul de 5 zile a expirat!', true],
    ['2025-04-04', '1 factură netransmisă în SPV — 7 zile rămase pentru cea mai veche', false],
  ])('oldest issued %s: %s (urgent %s)', (date, text, urgent) => {
    expect(deadlineState(one(date), today)).toEqual({ text, urgent });
  });

  it('counts whole days across the change to summer time', () => {
    // 2025-03-30 lasted 23 hours in Bucharest.
    expect(deadlineState(one('2025-03-29'), '2025-03-31')?.text).toMatch(/— 3 zile rămase/);
    expect(deadlineState(one('2025-10-25'), '2025-10-27')?.text).toMatch(/— 3 zile rămase/);
  });

  // Written as the lists write their counts: the thousands point, and "de" where Romanian puts it.
  it.each([
    [3, '3 facturi netransmise'],
    [20, '20 de facturi netransmise'],
    [101, '101 facturi netransmise'],
    [1500, '1.500 de facturi netransmise'],
    [8001, '8.001 facturi netransmise'],
    [100001, '100.001 facturi netransmise'],
  ])('names %d waiting invoices as "%s"', (netransmise, words) => {
    expect(deadlineState({ netransmise, cea_mai_veche: '2025-03-31' }, today)).toEqual({
      text: `${words} în SPV — 3 zile rămase pentru cea mai veche`,
      urgent: false,
    });
  });

  it.each([[undefined], [{ netransmise: 0, cea_mai_veche: null }]])('shows nothing when nothing waits: %j', (f) => {
    expect(deadlineState(f, today)).toBeNull();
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

  it('shows the figures of a few thousand invoices without loading their list', async () => {
    // Every kind of state; the settled invoices are older than every waiting one, so the oldest date shown must come
    // from the waiting ones alone (2025-03-29: 4 days ago).
    const states = [null, 'incarcata', 'eroare', 'ok', 'nok', 'depusa', 'validata'];
    const recent = ['2025-04-02', '2025-03-31', '2025-03-29', '2025-04-01', '2025-03-30'];
    const invoices: Invoice[] = Array.from({ length: 4000 }, (_, i) => {
      const status_depunere = states[i % states.length] ?? null;
      const anulata = i % 11 === 0 ? 1 : 0;
      const settled = anulata === 1 || status_depunere === 'depusa' || status_depunere === 'validata';
      const data_emitere = settled ? `2025-02-${String(1 + (i % 28)).padStart(2, '0')}` : recent[i % recent.length]!;
      return invoice({ id: i + 1, numar: i + 1, data_emitere, status_depunere, anulata });
    });
    const waiting = invoices.filter(
      (i) => !i.anulata && i.status_depunere !== 'depusa' && i.status_depunere !== 'validata',
    ).length;
    expect(waiting).toBeGreaterThan(2000);

    const { invoke } = installFakeCore({ invoices: { 7: invoices } });
    await renderAt('/');
    const banner = await screen.findByRole('link', { name: /facturi netransmise/ });
    expect(banner.textContent).toMatch(
      /^\d\.\d{3} (de )?facturi netransmise în SPV — 1 zi rămasă pentru cea mai veche$/,
    );
    expect(banner.textContent!.split(' ')[0]!.replace('.', '')).toBe(String(waiting));
    expect(calledCommands(invoke)).not.toContain('list_invoices');
    expect(invoke).toHaveBeenCalledWith('get_dashboard_stats', { firmaId: 7, termenDepunere: true });
  });

  it("is asked for after the screen's own figures", async () => {
    const { invoke } = installFakeCore({ invoices: { 7: [invoice({ data_emitere: '2025-03-29' })] } });
    await renderAt('/');
    await screen.findByRole('link', { name: /factură netransmisă/ });
    const asked = invoke.mock.calls.filter(([name]) => name === 'get_dashboard_stats').map(([, args]) => args);
    expect(asked).toEqual([{ firmaId: 7 }, { firmaId: 7, termenDepunere: true }]);
  });

  it('is absent when the figures cannot be read', async () => {
    const { state } = installFakeCore({
      invoices: { 7: [invoice()] },
      failing: { get_dashboard_stats: 'Database error: x' },
    });
    await renderAt('/');
    await screen.findByRole('button', { name: 'PROD' });
    expect(state.activeId).toBe(7);
    expect(screen.queryByRole('link', { name: /netransmis/ })).toBeNull();
  });
});
