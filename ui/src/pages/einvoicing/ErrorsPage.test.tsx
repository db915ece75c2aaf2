import { act, fireEvent, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { AnafMessage } from '../../api/types';
import { useAppStore } from '../../shell/store';
import { resetStore } from '../../test/fakeCore';
import { calledCommands, installFakeIpc } from '../../test/fakeIpc';
import { company } from '../../test/fixtures';
import { renderAt } from '../../test/renderApp';
import { LIST_PAGE_ROWS } from '../../api/queries';

const report = { id: 3, tip: 'ERORI FACTURA', id_solicitare: '5001', rezolvata: 0 } as AnafMessage;

function installCore(handlers: Record<string, () => unknown>) {
  return installFakeIpc((name) => {
    if (name === 'get_active_company') return company({ id: 7 });
    if (name === 'list_companies') return [company({ id: 7 })];
    if (name === 'list_invoices') return [];
    return handlers[name]?.() ?? null;
  });
}

beforeEach(() => {
  resetStore();
  useAppStore.getState().setActiveCompany(company({ id: 7 }));
});

describe('errors screen', () => {
  it('shows the reason of a refused details download, and unfolds the card all the same', async () => {
    const invoke = installCore({
      get_saved_messages: () => [report],
      download_error: () => ({ success: false, xml_path: null, pdf_path: null, message: 'Descarcare esuata (404)' }),
    });
    await renderAt('/erori');
    const card = await screen.findByRole('listitem');
    // The error reports alone, the unresolved first, from the first page.
    const asked = invoke.mock.calls.filter(([name, args]) => name === 'get_saved_messages' && args.query);
    expect(JSON.parse(JSON.stringify(asked.at(-1)?.[1]))).toEqual({
      firmaId: 7,
      query: { tip: 'ERORI FACTURA', nerezolvate_intai: true, offset: 0, limit: LIST_PAGE_ROWS },
    });
    fireEvent.click(within(card).getByRole('button', { expanded: false }));
    expect(await screen.findByText('Descarcare esuata (404)')).toBeTruthy();
    expect(within(card).getByRole('button', { expanded: true })).toBeTruthy();
    expect(calledCommands(invoke).filter((n) => n === 'download_error')).toHaveLength(1);
  });

  it('shows the whole of a long report when its card opens, though the list carries only its beginning', async () => {
    const whole = `<header>${'e'.repeat(9000)}<Error errorMessage="ultima"/></header>`;
    const invoke = installFakeIpc((name, args) => {
      if (name === 'get_active_company') return company({ id: 7 });
      if (name === 'list_companies') return [company({ id: 7 })];
      if (name === 'list_invoices') return [];
      if (name !== 'get_saved_messages') return null;
      const one = (args.query as { id?: number } | undefined)?.id === report.id;
      return [{ ...report, mesaj_eroare: one ? whole : `${whole.slice(0, 8192)}…` }];
    });
    await renderAt('/erori');
    const card = await screen.findByRole('listitem');
    fireEvent.click(within(card).getByRole('button', { expanded: false }));
    await vi.waitFor(() => expect(within(card).getByTestId('error-raw').textContent).toBe(whole));
    expect(calledCommands(invoke)).not.toContain('download_error');
  });

  it('says in red that the reports failed to load instead of "Nu există erori salvate"', async () => {
    installCore({
      get_saved_messages: () => {
        throw new Error('Database error: no such table: facturi_anaf');
      },
    });
    await renderAt('/erori');
    const alert = await screen.findByRole('alert', {}, { timeout: 3000 });
    expect(alert.textContent).toBe(
      'Nu s-au putut încărca erorile: Operația nu a putut fi făcută în baza de date. ' +
        '(detaliu tehnic: Database error: no such table: facturi_anaf)',
    );
    expect(screen.queryByText(/Nu există erori salvate/)).toBeNull();
  });

  it('reads the reports of the environment switched to, not those cached for the other one', async () => {
    installCore({
      get_saved_messages: () => (useAppStore.getState().activeCompany?.mod_test ? [report, { ...report, id: 4 }] : []),
    });
    await renderAt('/erori');
    expect(await screen.findByText(/Nu există erori salvate/)).toBeTruthy();
    await act(async () => useAppStore.getState().setActiveCompany(company({ id: 7, mod_test: true })));
    expect(await screen.findAllByRole('listitem')).toHaveLength(2);
  });

  it("drops the fetch's banner when the company's environment changes", async () => {
    installCore({
      fetch_messages: () => [report, { ...report, id: 4 }, { ...report, id: 5 }],
      get_saved_messages: () => [],
    });
    await renderAt('/erori');
    fireEvent.click(await screen.findByRole('button', { name: 'Actualizează de la ANAF' }));
    expect(await screen.findByText('3 erori aduse de la ANAF.')).toBeTruthy();
    await act(async () => useAppStore.getState().setActiveCompany(company({ id: 7, mod_test: true })));
    expect(screen.queryByText('3 erori aduse de la ANAF.')).toBeNull();
  });

  it('shows a refused token in red, with the way to the authorization screen', async () => {
    const refusal =
      'Auth error: ANAF a refuzat tokenul de acces (401 Unauthorized). Autorizarea trebuie reînnoită: deschideți ' +
      'ecranul Autorizare și autorizați din nou firma.';
    installCore({
      fetch_messages: () => {
        throw new Error(refusal);
      },
      get_saved_messages: () => [],
    });
    await renderAt('/erori');
    fireEvent.click(await screen.findByRole('button', { name: 'Actualizează de la ANAF' }));
    const text = await screen.findByText('Eroare: ' + refusal.slice('Auth error: '.length));
    const banner = text.closest('[role="status"]') as HTMLElement;
    expect(banner.dataset.tone).toBe('red');
    expect(within(banner).getByRole('link', { name: 'Deschide Autorizare' }).getAttribute('href')).toBe(
      '/autorizare?firma=7',
    );
  });

  it("lists a downloaded report's error messages as lines, the whole report one click away", async () => {
    const xml =
      '<?xml version="1.0" encoding="UTF-8"?>\n<header xmlns="mfp:anaf:dgti:efactura:mesajEroriFactuta:v1" ' +
      'Index_incarcare="5001" Cif_emitent="18547290">\n  <Error errorMessage="E: [BR-RO-030] codul monedei TVA"/>\n' +
      '  <Error errorMessage="E: [BR-CO-15] total greșit"/>\n</header>';
    installCore({ get_saved_messages: () => [{ ...report, mesaj_eroare: xml }] });
    await renderAt('/erori');
    const card = await screen.findByRole('listitem');
    fireEvent.click(within(card).getByRole('button', { expanded: false }));
    const lines = await screen.findByTestId('error-content');
    expect(
      within(lines)
        .getAllByRole('listitem')
        .map((li) => li.textContent),
    ).toEqual(['E: [BR-RO-030] codul monedei TVA', 'E: [BR-CO-15] total greșit']);
    expect(screen.getByText('Raportul complet (XML)')).toBeTruthy();
    expect(screen.getByTestId('error-raw').textContent).toBe(xml);
  });
});
