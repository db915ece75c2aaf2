import { act, fireEvent, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { DashboardStats } from '../../api/types';
import { useAppStore } from '../../shell/store';
import { resetStore } from '../../test/fakeCore';
import { installFakeIpc } from '../../test/fakeIpc';
import { company } from '../../test/fixtures';
import { renderAt } from '../../test/renderApp';

const stats: DashboardStats = {
  total_primite: 4,
  nedescarcate: 0,
  cu_pdf: 3,
  total_depuse: 2,
  total_erori: 0,
  facturi_emise: 9,
  recente: 0,
  valoare_primite: 10,
  has_token: true,
  valori_primite: [],
};

beforeEach(() => {
  resetStore();
});

describe('dashboard page', () => {
  it('shows the counters and fetches them again when the TEST/PROD mode changes', async () => {
    let active = company({ id: 7, mod_test: false });
    const invoke = installFakeIpc((name, args) => {
      if (name === 'get_active_company') return active;
      if (name === 'list_companies') return [active];
      // The frame's deadline banner asks the same command for its own two figures.
      if (name === 'get_dashboard_stats' && args.termenDepunere) return { netransmise: 0, cea_mai_veche: null };
      if (name === 'get_dashboard_stats') return active.mod_test ? { ...stats, total_depuse: 5 } : stats;
      return null;
    });
    useAppStore.getState().setActiveCompany(active);
    await renderAt('/');
    expect(await screen.findByText('Acasă', { selector: 'h1' })).toBeTruthy();
    expect(screen.getByText('3 cu PDF')).toBeTruthy();
    expect(screen.getByText('9')).toBeTruthy();
    active = company({ id: 7, mod_test: true });
    await act(async () => useAppStore.getState().setActiveCompany(active));
    expect(await screen.findByText('5')).toBeTruthy();
    const counterCalls = invoke.mock.calls.filter(([n, a]) => n === 'get_dashboard_stats' && !a.termenDepunere);
    expect(counterCalls).toHaveLength(2);
  });

  it("writes a large company's counters with the thousands point, as its lists do", async () => {
    const large = { ...stats, total_primite: 100001, cu_pdf: 20000, total_depuse: 1500, facturi_emise: 8001 };
    const active = company({ id: 7 });
    installFakeIpc((name, args) => {
      if (name === 'get_active_company') return active;
      if (name === 'list_companies') return [active];
      if (name === 'get_dashboard_stats' && args.termenDepunere) return { netransmise: 0, cea_mai_veche: null };
      if (name === 'get_dashboard_stats') return large;
      return null;
    });
    useAppStore.getState().setActiveCompany(active);
    await renderAt('/');
    expect(await screen.findByText('100.001')).toBeTruthy();
    for (const text of ['20.000 cu PDF', '1.500', '8.001']) expect(screen.getByText(text)).toBeTruthy();
  });

  it.each([
    { companies: [company({ id: 7 })], active: company({ id: 7 }), then: 'Se încarcă...' },
    { companies: [], active: null, then: 'Bine ai venit în Quorvane Desktop' },
  ])('shows nothing until the core says which company is active, then "$then"', async ({ companies, active, then }) => {
    let answer: (value: unknown) => void = () => {};
    installFakeIpc((name) => {
      if (name === 'get_active_company') return new Promise((resolve) => (answer = resolve));
      if (name === 'list_companies') return companies;
      // The counters stay on their way.
      if (name === 'get_dashboard_stats') return new Promise(() => {});
      return null;
    });
    const view = await renderAt('/');
    const section = view.container.querySelector('[data-screen="DashboardPage"]');
    expect(section?.textContent).toBe('');
    await act(async () => answer(active));
    expect(await screen.findByText(then)).toBeTruthy();
    if (active) expect(screen.queryByText('Bine ai venit în Quorvane Desktop')).toBeNull();
  });

  it('the welcome\u2019s "Adaugă firma" opens the settings with the new-company form', async () => {
    installFakeIpc((name) => {
      if (name === 'list_companies') return [];
      if (name === 'list_unitati_masura') return [];
      return null;
    });
    await renderAt('/');
    fireEvent.click(await screen.findByRole('link', { name: 'Adaugă firma' }));
    // The settings screen's chunk loads on demand first.
    expect(await screen.findByTestId('company-form', undefined, { timeout: 5000 })).toBeTruthy();
  });
});
