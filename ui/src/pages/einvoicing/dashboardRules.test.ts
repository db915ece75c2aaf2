import { describe, expect, it } from 'vitest';
import type { DashboardStats } from '../../api/types';
import { dashboardBanners, dashboardView, receivedValueLines } from './dashboardRules';

const stats = (fields: Partial<DashboardStats> = {}): DashboardStats => ({
  total_primite: 0,
  nedescarcate: 0,
  cu_pdf: 0,
  total_depuse: 0,
  total_erori: 0,
  facturi_emise: 0,
  recente: 0,
  valoare_primite: 0,
  has_token: true,
  valori_primite: [],
  ...fields,
});

describe('dashboard', () => {
  const idle = { loading: false, failed: false, stats: null };
  it.each([
    [false, false, undefined, idle, 'pending'],
    [false, true, 2, { ...idle, stats: stats() }, 'pending'],
    [true, false, undefined, idle, 'welcome-steps'],
    [true, false, 0, idle, 'welcome-steps'],
    [true, false, 2, idle, 'welcome-select'],
    [true, true, 2, { ...idle, loading: true }, 'loading'],
    [true, true, 2, { ...idle, failed: true }, 'failed'],
    [true, true, 2, { ...idle, stats: stats() }, 'stats'],
  ] as const)('known %j, company %j, %j companies, %j: %s', (known, has, count, fetch, view) => {
    expect(dashboardView(known, has, count, fetch)).toBe(view);
  });

  it.each([
    [stats(), []],
    [
      stats({ has_token: false, nedescarcate: 3, recente: 1, total_erori: 2 }),
      [
        ['yellow', 'Nu ești autorizat la ANAF. Apasă pentru a te autentifica.', '/autorizare'],
        ['blue', '3 facturi primite nedescărcate. Apasă pentru a le descărca.', '/primite'],
        ['green', '1 factură nouă primită in ultimele 7 zile.', '/primite'],
        ['red', '2 facturi cu erori de depunere.', '/erori'],
      ],
    ],
    [stats({ total_erori: 1 }), [['red', '1 factură cu erori de depunere.', '/erori']]],
    [
      stats({ nedescarcate: 1, recente: 20, total_erori: 101 }),
      [
        ['blue', '1 factură primită nedescărcată. Apasă pentru a o descărca.', '/primite'],
        ['green', '20 de facturi noi primite in ultimele 7 zile.', '/primite'],
        ['red', '101 facturi cu erori de depunere.', '/erori'],
      ],
    ],
  ])('banners of %j', (s, expected) => {
    expect(dashboardBanners(s).map((b) => [b.tone, b.text, b.to])).toEqual(expected);
  });

  it.each([
    [stats(), ['0,00\u00a0RON']],
    [stats({ valoare_primite: 1234.5, valori_primite: [{ moneda: 'RON', valoare: 1234.5 }] }), ['1.234,50\u00a0RON']],
    [
      stats({
        valoare_primite: 1334.5,
        valori_primite: [
          { moneda: 'EUR', valoare: 100 },
          { moneda: 'RON', valoare: 1234.5 },
        ],
      }),
      ['100,00\u00a0EUR', '1.234,50\u00a0RON'],
    ],
  ])('received value of %j, never two currencies added', (s, lines) => {
    expect(receivedValueLines(s).map((l) => l.replace(/\s/g, '\u00a0'))).toEqual(lines);
  });
});
