import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Invoice } from '../../api/types';
import { useAppStore } from '../../shell/store';
import { resetStore } from '../../test/fakeCore';
import { calledCommands, installFakeIpc } from '../../test/fakeIpc';
import { company, invoice } from '../../test/fixtures';
import { answerInvoiceList } from '../../test/invoicePages';
import { renderAt } from '../../test/renderApp';
import { LIST_PAGE_ROWS } from '../../api/queries';

beforeEach(() => {
  resetStore();
});

/** A core with one company whose invoice list is `list`, or fails with `listError`; uploads wait for `release`. */
function installCore(list: Invoice[], listError?: string) {
  let release: () => void = () => {};
  const invoke = installFakeIpc((name, args) => {
    switch (name) {
      case 'get_active_company':
        return company({ id: 7 });
      case 'list_companies':
        return [company({ id: 7 })];
      case 'list_invoices':
        if (listError) throw new Error(listError);
        return answerInvoiceList(list, args);
      case 'upload_xml':
        return new Promise((ok) => {
          release = () => ok({ success: true, index_incarcare: '5001', message: '' });
        });
      default:
        return null;
    }
  });
  return { invoke, release: () => release() };
}

describe('transmission screen', () => {
  it("keeps a row's buttons disabled while its upload runs, so one invoice is uploaded once", async () => {
    const core = installCore([invoice({ id: 1, numar: 4, xml_path: '/x.xml', index_incarcare: null })]);
    useAppStore.getState().setActiveCompany(company({ id: 7 }));
    await renderAt('/depunere');
    const row = await screen.findByRole('row', { name: /FCT4/ });
    // What is left to send, the oldest first, from the first page.
    const asked = core.invoke.mock.calls.filter(([name]) => name === 'list_invoices').map(([, args]) => args);
    expect(asked.at(-1)).toEqual({
      firmaId: 7,
      query: { status: 'de_transmis', sort: 'data_emitere', direction: 'asc', offset: 0, limit: LIST_PAGE_ROWS },
    });
    fireEvent.click(within(row).getByRole('button', { name: 'Acțiuni' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Upload ANAF' }));
    await act(async () => {});
    const transmit = within(row).getByRole('button', { name: 'Transmite' }) as HTMLButtonElement;
    expect(transmit.disabled).toBe(true);
    fireEvent.click(transmit);
    expect((within(row).getByRole('button', { name: 'Acțiuni' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => core.release());
    await screen.findByText('Încărcat! Index: 5001');
    expect(calledCommands(core.invoke).filter((n) => n === 'upload_xml')).toHaveLength(1);
  });

  it('says in red that the list failed to load, never that every invoice was sent', async () => {
    installCore([], 'Database error: disk I/O error');
    useAppStore.getState().setActiveCompany(company({ id: 7 }));
    await renderAt('/depunere');
    // The cache tries once more after a second before giving up.
    const alert = await screen.findByRole('alert', {}, { timeout: 3000 });
    expect(alert.textContent).toBe(
      'Nu s-au putut încărca facturile: Operația nu a putut fi făcută în baza de date. ' +
        '(detaliu tehnic: Database error: disk I/O error)',
    );
    expect(screen.queryByText(/Toate facturile au fost depuse/)).toBeNull();
  });

  it('asks only for a company when none is active', async () => {
    installFakeIpc(() => null);
    await renderAt('/depunere');
    await waitFor(() => expect(screen.getByText('Selectează o firmă din header pentru a începe.')).toBeTruthy());
    expect(screen.getByRole('link', { name: 'Adaugă o firmă nouă' }).getAttribute('href')).toBe('/setari');
  });
});
