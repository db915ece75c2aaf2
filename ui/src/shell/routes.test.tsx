import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeIpc } from '../test/fakeIpc';
import { renderAt } from '../test/renderApp';
import { routeTable, screenRoutes } from './routes';

beforeEach(() => {
  installFakeIpc(() => null);
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('route table', () => {
  it('holds the 21 screens as children of one layout route without a path', () => {
    expect(routeTable).toHaveLength(1);
    expect(routeTable[0]!.path).toBeUndefined();
    expect(routeTable[0]!.children).toBe(screenRoutes);
    expect(screenRoutes.map((route) => route.path)).toEqual([
      '/',
      '/facturi',
      '/clienti',
      '/articole',
      '/serii',
      '/proforme',
      '/depunere',
      '/factura/noua',
      '/factura/:id',
      '/factura/:id/editare',
      '/import',
      '/primite',
      '/depuse',
      '/erori',
      '/incasari',
      '/incasari/:id',
      '/formulare',
      '/autorizare',
      '/setari',
      '/documentatie',
      '/despre',
    ]);
  });

  it.each([
    ['/', 'DashboardPage', 'Bine ai venit în Quorvane Desktop'],
    ['/facturi', 'InvoiceListPage', null],
    // Without an active company the clients and articles screens only ask for one, with no heading.
    ['/clienti', 'ClientsPage', null],
    ['/articole', 'ArticlesPage', null],
    ['/serii', 'SeriesPage', null],
    // Without an active company the proforma and receipt screens only ask for one; a receipt is not found.
    ['/proforme', 'ProformasPage', null],
    // Without an active company the transmission screen only asks for one, with no heading.
    ['/depunere', 'TransmitPage', null],
    // The editor asks for a company first; the detail of an invoice the core does not have says so, with no heading.
    ['/factura/noua', 'InvoiceEditorPage', null],
    ['/factura/12', 'InvoiceDetailPage', null],
    ['/factura/12/editare', 'InvoiceEditorPage', null],
    ['/import', 'ImportPage', null],
    ['/primite', 'ReceivedPage', null],
    ['/depuse', 'SubmittedPage', null],
    ['/erori', 'ErrorsPage', null],
    ['/incasari', 'ReceiptsPage', null],
    ['/incasari/5', 'ReceiptDetailPage', null],
    ['/formulare', 'FormsPage', 'Formulare ANAF'],
    ['/autorizare?firma=3', 'AuthorizationPage', 'Autorizare ANAF'],
    ['/setari', 'SettingsPage', 'Setări'],
    ['/documentatie', 'DocumentationPage', 'Ghid de utilizare'],
    ['/despre', 'AboutPage', 'Despre'],
  ])('%s draws %s inside the layout', async (path, screen, title) => {
    const { container } = await renderAt(path);
    const drawn = container.querySelectorAll('[data-testid="app-layout"] [data-screen]');
    expect(drawn).toHaveLength(1);
    expect(drawn[0]!.getAttribute('data-screen')).toBe(screen);
    expect(drawn[0]!.querySelector('h1')?.textContent ?? null).toBe(title);
  });

  it.each(['/nu-exista', '/factura', '/factura/12/altceva', '/incasari/5/x', '/reclama'])(
    '%s matches no route and draws nothing, not even the layout',
    async (path) => {
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      const { container } = await renderAt(path);
      expect(container.innerHTML).toBe('');
    },
  );
});
