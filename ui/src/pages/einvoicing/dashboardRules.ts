import type { DashboardStats } from '../../api/types';
import { formatMoney } from '../../lib/money';
import { plural } from '../../lib/plural';

// What the dashboard shows: which of its screens, the alert banners and the "Valoare primite" figures.

export type DashboardView = 'pending' | 'welcome-steps' | 'welcome-select' | 'loading' | 'failed' | 'stats';

/**
 * known: the core has answered (or failed to answer) which company is active and which companies there are. Until
 * then the screen shows nothing, so that a user with companies never sees the welcome flash by at the start.
 */
export function dashboardView(
  known: boolean,
  hasCompany: boolean,
  companyCount: number | undefined,
  fetch: { loading: boolean; failed: boolean; stats: DashboardStats | null },
): DashboardView {
  if (!known) return 'pending';
  if (!hasCompany) return companyCount ? 'welcome-select' : 'welcome-steps';
  if (fetch.loading) return 'loading';
  if (fetch.failed) return 'failed';
  return fetch.stats ? 'stats' : 'loading';
}

export interface Banner {
  tone: 'yellow' | 'blue' | 'green' | 'red';
  text: string;
  to: string;
}

export function dashboardBanners(s: DashboardStats): Banner[] {
  const banners: Banner[] = [];
  if (!s.has_token) {
    banners.push({
      tone: 'yellow',
      text: 'Nu ești autorizat la ANAF. Apasă pentru a te autentifica.',
      to: '/autorizare',
    });
  }
  if (s.nedescarcate > 0) {
    banners.push({
      tone: 'blue',
      text:
        s.nedescarcate === 1
          ? '1 factură primită nedescărcată. Apasă pentru a o descărca.'
          : `${plural(s.nedescarcate, 'factură', 'facturi')} primite nedescărcate. Apasă pentru a le descărca.`,
      to: '/primite',
    });
  }
  if (s.recente > 0) {
    banners.push({
      tone: 'green',
      text:
        s.recente === 1
          ? '1 factură nouă primită in ultimele 7 zile.'
          : `${plural(s.recente, 'factură', 'facturi')} noi primite in ultimele 7 zile.`,
      to: '/primite',
    });
  }
  if (s.total_erori > 0) {
    banners.push({
      tone: 'red',
      text: `${plural(s.total_erori, 'factură', 'facturi')} cu erori de depunere.`,
      to: '/erori',
    });
  }
  return banners;
}

/** The received value, one line per currency: amounts of different currencies are never added into one figure. */
export function receivedValueLines(s: DashboardStats): string[] {
  if (s.valori_primite.length === 0) return [formatMoney(0, 'RON')];
  return s.valori_primite.map((v) => formatMoney(v.valoare, v.moneda));
}
