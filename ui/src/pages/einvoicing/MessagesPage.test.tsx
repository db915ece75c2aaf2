import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { AnafMessage } from '../../api/types';
import { useAppStore } from '../../shell/store';
import { resetStore } from '../../test/fakeCore';
import { calledCommands, installFakeIpc } from '../../test/fakeIpc';
import { company } from '../../test/fixtures';
import { renderAt } from '../../test/renderApp';
import { LIST_PAGE_ROWS } from '../../api/queries';

function message(overrides: Partial<AnafMessage> = {}): AnafMessage {
  return {
    id: 1,
    firma_id: 7,
    tip: 'FACTURA PRIMITA',
    id_factura: '7001',
    id_solicitare: '6001',
    cui_emitent: 'RO1',
    cui_beneficiar: 'RO12345678',
    detalii: null,
    numar_factura: 'F-1',
    data_factura: '2026-03-01',
    emitent: 'Furnizor SRL',
    beneficiar: 'Alfa Construct SRL',
    valoare: 100,
    pdf_path: null,
    xml_path: null,
    zip_path: null,
    mesaj_eroare: null,
    data_creare: '202603011200',
    created_at: null,
    rezolvata: 0,
    ...overrides,
  };
}

function installCore(handlers: Record<string, (args: Record<string, unknown>) => unknown>) {
  return installFakeIpc((name, args) => {
    if (name === 'get_active_company') return company({ id: 7 });
    if (name === 'list_companies') return [company({ id: 7 })];
    const handler = handlers[name];
    return handler ? handler(args) : null;
  });
}

beforeEach(() => {
  resetStore();
  useAppStore.getState().setActiveCompany(company({ id: 7 }));
});

describe('received and submitted screens', () => {
  it('tells a stored download apart from a list that failed to refresh after it', async () => {
    installCore({
      get_saved_messages: () => [message()],
      download_invoice: () => ({ success: true, xml_path: '/d/7001.xml', pdf_path: '/d/7001.pdf', message: 'ok' }),
      fetch_messages: () => {
        throw new Error('HTTP error: connection refused');
      },
    });
    await renderAt('/primite');
    const row = await screen.findByRole('row', { name: /F-1/ });
    fireEvent.click(within(row).getByRole('button', { name: 'Descarcă' }));
    expect(
      await screen.findByText(
        'Descărcat și procesat cu succes. Lista nu a putut fi actualizată: Legătura cu ANAF a eșuat; încercați din ' +
          'nou mai târziu. Detalii: HTTP error: connection refused',
      ),
    ).toBeTruthy();
    // The row has its files all the same.
    expect(within(row).getByRole('button', { name: 'Reîncarcă' })).toBeTruthy();
    expect(within(row).getByRole('button', { name: 'PDF' })).toBeTruthy();
  });

  it("shows a refused download's own message", async () => {
    installCore({
      get_saved_messages: () => [message()],
      download_invoice: () => ({ success: false, xml_path: null, pdf_path: null, message: 'Eroare descarcare: 404' }),
    });
    await renderAt('/primite');
    fireEvent.click(within(await screen.findByRole('row', { name: /F-1/ })).getByRole('button', { name: 'Descarcă' }));
    expect(await screen.findByText('Eroare descarcare: 404')).toBeTruthy();
  });

  it.each([
    ['made', () => ({ success: true, pdf_path: '/d/7001.pdf', xml_path: null, message: '' }), 'PDF generat cu succes.'],
    [
      'refused',
      () => ({ success: false, pdf_path: null, xml_path: null, message: 'Conversie esuata' }),
      'Conversie esuata',
    ],
    [
      'failed',
      () => {
        throw new Error('HTTP error: timeout');
      },
      'Eroare generare PDF: Legătura cu ANAF a eșuat; încercați din nou mai târziu. Detalii: HTTP error: timeout',
    ],
  ])('a PDF from the XML: %s', async (outcome, generate, text) => {
    installCore({ get_saved_messages: () => [message({ xml_path: '/d/7001.xml' })], generate_pdf: generate });
    await renderAt('/primite');
    const row = await screen.findByRole('row', { name: /F-1/ });
    fireEvent.click(within(row).getByRole('button', { name: 'Generează PDF' }));
    expect(await screen.findByText(text)).toBeTruthy();
    expect(within(row).queryByRole('button', { name: 'PDF' }) !== null).toBe(outcome === 'made');
  });

  // A download that fails for the whole exchange would fail the same way for every row after it: the run stops at
  // the first and says why, in red; once it ended "0 descărcate, 3 erori" with no reason.
  it.each([
    [
      'a refused token',
      'Auth error: ANAF a refuzat tokenul de acces (401 Unauthorized). Autorizarea trebuie reînnoită: deschideți ' +
        'ecranul Autorizare și autorizați din nou firma.',
      'ANAF a refuzat tokenul de acces (401 Unauthorized). Autorizarea trebuie reînnoită: deschideți ecranul ' +
        'Autorizare și autorizați din nou firma.',
    ],
    [
      'too many requests',
      'ANAF a refuzat cererea: prea multe cereri; încercați din nou peste 2 minute; nimic nu a fost salvat.',
      'ANAF a refuzat cererea: prea multe cereri; încercați din nou peste 2 minute; nimic nu a fost salvat.',
    ],
    [
      'a web page',
      'ANAF a trimis o pagină web în locul răspunsului (200 OK); nimic nu a fost salvat. Încercați din nou mai ' +
        'târziu. Pagina: Request Rejected',
      'ANAF a trimis o pagină web în locul răspunsului (200 OK); nimic nu a fost salvat. Încercați din nou mai ' +
        'târziu. Pagina: Request Rejected',
    ],
    [
      'a failed connection',
      'HTTP error: error sending request: Connection refused',
      'Legătura cu ANAF a eșuat; încercați din nou mai târziu. Detalii: HTTP error: error sending request: ' +
        'Connection refused',
    ],
  ])('%s ends a bulk download at the first download and says why in red', async (_, error, reason) => {
    const invoke = installCore({
      get_saved_messages: () => [1, 2, 3].map((id) => message({ id, numar_factura: `F-${id}` })),
      download_invoice: () => {
        throw new Error(error);
      },
      fetch_messages: () => [],
    });
    await renderAt('/primite');
    fireEvent.click(await screen.findByRole('button', { name: 'Descarcă toate (3 nedescărcate)' }));
    const text = await screen.findByText(`Descărcare oprită: ${reason} 0 facturi descărcate, 1 eroare.`);
    const banner = text.closest('[role="status"]') as HTMLElement;
    expect(banner.dataset.tone).toBe('red');
    expect(within(banner).queryByRole('link', { name: 'Deschide Autorizare' }) !== null).toBe(
      error.includes('tokenul'),
    );
    expect(calledCommands(invoke).filter((n) => n === 'download_invoice')).toHaveLength(1);
  });

  it('a download that fails for one message goes on with the others and counts it', async () => {
    let n = 0;
    installCore({
      get_saved_messages: () => [1, 2, 3].map((id) => message({ id, numar_factura: `F-${id}` })),
      download_invoice: () => {
        n += 1;
        if (n === 2) throw new Error('ZIP error: Not a zip archive');
        return { success: true, xml_path: `/d/${n}.xml`, pdf_path: `/d/${n}.pdf`, message: '' };
      },
      fetch_messages: () => [],
    });
    await renderAt('/primite');
    fireEvent.click(await screen.findByRole('button', { name: 'Descarcă toate (3 nedescărcate)' }));
    const text = await screen.findByText('Descărcare completă: 2 facturi descărcate, 1 eroare.');
    expect((text.closest('[role="status"]') as HTMLElement).dataset.tone).toBe('red');
  });

  it.each([
    ['/primite', 'FACTURA PRIMITA', 3],
    ['/depuse', 'FACTURA TRIMISA', 1],
  ])('leaving %s during a bulk download: %s rows, %d downloads', async (path, tip, downloads) => {
    const pending: (() => void)[] = [];
    const invoke = installCore({
      get_saved_messages: () => [1, 2, 3].map((id) => message({ id, tip, numar_factura: `F-${id}` })),
      download_invoice: () =>
        new Promise((ok) =>
          pending.push(() => ok({ success: true, xml_path: '/x.xml', pdf_path: '/x.pdf', message: '' })),
        ),
      fetch_messages: () => [],
    });
    await renderAt(path);
    fireEvent.click(await screen.findByRole('button', { name: 'Descarcă toate (3 nedescărcate)' }));
    await act(async () => {});
    fireEvent.click(screen.getByRole('link', { name: 'Acasă' }));
    // The received screen's run goes on to its end; the submitted screen's stops before its next row.
    for (let i = 0; i < 3; i++) await act(async () => pending.shift()?.());
    expect(calledCommands(invoke).filter((n) => n === 'download_invoice')).toHaveLength(downloads);
  });

  it('a company switch during a bulk download clears its progress, and "Opreste" ends a run the same way', async () => {
    const pending: (() => void)[] = [];
    const stored = (a: Record<string, unknown>) =>
      a.firmaId === 7 ? [1, 2, 3].map((id) => message({ id, tip: 'FACTURA TRIMISA', numar_factura: `F-${id}` })) : [];
    installCore({
      get_saved_messages: stored,
      download_invoice: () =>
        new Promise((ok) =>
          pending.push(() => ok({ success: true, xml_path: '/x.xml', pdf_path: '/x.pdf', message: '' })),
        ),
      fetch_messages: stored,
    });
    await renderAt('/depuse');
    const startAll = await screen.findByRole('button', { name: 'Descarcă toate (3 nedescărcate)' });
    fireEvent.click(startAll);
    await act(async () => {});
    expect(screen.getByTestId('bulk-progress').textContent).toContain('Se descarca 1 / 3');
    fireEvent.click(within(screen.getByTestId('bulk-progress')).getByRole('button'));
    await act(async () => pending.shift()?.());
    expect(screen.queryByTestId('bulk-progress')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: /Descarcă toate/ }));
    await act(async () => {});
    expect(screen.getByTestId('bulk-progress')).toBeTruthy();
    await act(async () => useAppStore.getState().setActiveCompany(company({ id: 8 })));
    expect(screen.queryByTestId('bulk-progress')).toBeNull();
    expect(screen.queryByText(/Se descarcă/)).toBeNull();
    await act(async () => pending.shift()?.());
    expect(screen.queryByTestId('bulk-progress')).toBeNull();
    expect((screen.getByRole('button', { name: 'Actualizeaza' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("reloads on a TEST/PROD switch and shows each row's own currency", async () => {
    const invoke = installCore({
      get_saved_messages: () =>
        useAppStore.getState().activeCompany?.mod_test
          ? [message({ id: 9, numar_factura: 'T-9', valoare: 10 })]
          : [message({ valoare: 605, moneda: 'EUR' }), message({ id: 2, numar_factura: 'F-2', valoare: 7 })],
    });
    await renderAt('/primite');
    const row = await screen.findByRole('row', { name: /F-1/ });
    expect(row.textContent).toContain('605,00\u00a0EUR');
    expect(screen.getByRole('row', { name: /F-2/ }).textContent).toContain('7,00\u00a0RON');
    await act(async () => useAppStore.getState().setActiveCompany(company({ id: 7, mod_test: true })));
    expect(await screen.findByRole('row', { name: /T-9/ })).toBeTruthy();
    expect(screen.queryByRole('row', { name: /F-1/ })).toBeNull();
    expect(calledCommands(invoke).filter((n) => n === 'get_saved_messages')).toHaveLength(2);
  });

  it('says in red that the list failed to load instead of showing the empty-list text', async () => {
    installCore({
      get_saved_messages: () => {
        throw new Error('Database error: database is locked');
      },
    });
    await renderAt('/depuse');
    // A failed read is tried once more, a second later, before the screen says it failed.
    expect((await screen.findByRole('alert', undefined, { timeout: 5000 })).textContent).toBe(
      'Nu s-au putut încărca facturile: Baza de date este folosită de o altă operație; încercați din nou peste ' +
        'câteva clipe. (detaliu tehnic: Database error: database is locked)',
    );
    expect(screen.queryByText(/Apasă "Actualizează"/)).toBeNull();
  });

  it('keeps only its own kind and filters the submitted list by date', async () => {
    const invoke = installCore({
      get_saved_messages: () => [
        message({ id: 1, tip: 'FACTURA TRIMISA', numar_factura: 'S-1', data_factura: '2026-03-01', pdf_path: '/p' }),
        message({ id: 2, tip: 'FACTURA TRIMISA', numar_factura: 'S-2', data_factura: '02.03.2026' }),
        message({ id: 3, tip: 'FACTURA PRIMITA', numar_factura: 'P-1' }),
      ],
    });
    await renderAt('/depuse');
    await screen.findByRole('row', { name: /S-1/ });
    expect(screen.queryByRole('row', { name: /P-1/ })).toBeNull();
    expect(screen.getByTestId('shown-count').textContent).toBe('2 afișate (1 cu PDF)');
    const asked = () => {
      const calls = invoke.mock.calls.filter(([name, args]) => name === 'get_saved_messages' && args.query);
      return JSON.parse(JSON.stringify(calls.at(-1)?.[1]));
    };
    // An empty bound is no bound, for the core as for the screen.
    const submitted = { tip: 'FACTURA TRIMISA', de_la: '', pana_la: '', offset: 0, limit: LIST_PAGE_ROWS };
    expect(asked()).toEqual({ firmaId: 7, query: submitted });
    const from = screen.getByLabelText('De la');
    // Half typed, the bound filters nothing yet and says why once the field is left.
    fireEvent.change(from, { target: { value: '02.03' } });
    fireEvent.blur(from);
    expect(screen.getByText('„De la”: „02.03” nu este o dată. Scrieți ziua ca zz.ll.aaaa.')).toBeTruthy();
    expect(screen.getByTestId('shown-count').textContent).toBe('2 afișate (1 cu PDF)');
    expect(asked()).toEqual({ firmaId: 7, query: submitted });
    // The core applies the bounds: the list follows once it answers.
    fireEvent.change(from, { target: { value: '02.03.2026' } });
    await waitFor(() => expect(screen.getByTestId('shown-count').textContent).toBe('1 afișată (0 cu PDF)'));
    expect(asked()).toEqual({ firmaId: 7, query: { ...submitted, de_la: '2026-03-02' } });
    expect(screen.queryByRole('row', { name: /S-1/ })).toBeNull();
    expect(screen.queryByText(/nu este o dată/)).toBeNull();
    fireEvent.change(from, { target: { value: '03.03.2026' } });
    expect(await screen.findByText('Nicio factură în intervalul selectat.')).toBeTruthy();
  });
});
