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
import { MAYBE_RECEIVED, modeChangedText } from '../../lib/uploadGuard';
import { SHELL_OPS } from '../../shell/facilities';
import { installShellFacilities } from '../../test/fakeScreensCore';

beforeEach(() => {
  resetStore();
});

/**
 * A core with one company whose invoice list is `list`, or fails with `listError`; uploads wait for `release`, and so
 * do validations with `holdValidation` (for `releaseValidation`).
 */
function installCore(list: Invoice[], listError?: string, { holdValidation = false, modTest = false } = {}) {
  let release: () => void = () => {};
  let releaseValidation: () => void = () => {};
  const active = { company: company({ id: 7, mod_test: modTest }) };
  const invoke = installFakeIpc((name, args) => {
    switch (name) {
      case 'get_active_company':
        return active.company;
      case 'list_companies':
        return [active.company];
      case 'list_invoices':
        if (listError) throw new Error(listError);
        return answerInvoiceList(list, args);
      case 'validate_xml':
        if (!holdValidation) return { valid: true, message: 'XML valid' };
        return new Promise((ok) => {
          releaseValidation = () => ok({ valid: true, message: 'XML valid' });
        });
      case 'upload_xml':
        return new Promise((ok) => {
          release = () => ok({ success: true, index_incarcare: '5001', message: '' });
        });
      default:
        return null;
    }
  });
  return { invoke, active, release: () => release(), releaseValidation: () => releaseValidation() };
}

const uploadsOf = (invoke: ReturnType<typeof installFakeIpc>) =>
  invoke.mock.calls.filter(([name]) => name === 'upload_xml').map(([, args]) => args);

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
    const transmit = within(row).getByRole('button', { name: 'Se transmite...' }) as HTMLButtonElement;
    expect(transmit.disabled).toBe(true);
    fireEvent.click(transmit);
    expect((within(row).getByRole('button', { name: 'Acțiuni' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => core.release());
    await screen.findByText('Încărcat! Index: 5001');
    expect(calledCommands(core.invoke).filter((n) => n === 'upload_xml')).toHaveLength(1);
  });

  it('keeps "Transmite" busy after the screen is left and opened again, and sends the invoice once', async () => {
    const core = installCore([invoice({ id: 1, numar: 4, xml_path: '/x.xml' })], undefined, { holdValidation: true });
    useAppStore.getState().setActiveCompany(company({ id: 7 }));
    await renderAt('/depunere');
    fireEvent.click(
      within(await screen.findByRole('row', { name: /FCT4/ })).getByRole('button', { name: 'Transmite' }),
    );
    await act(async () => {});

    fireEvent.click(screen.getByRole('link', { name: 'Acasă' }));
    await waitFor(() => expect(screen.queryByRole('heading', { name: 'Transmitere facturi' })).toBeNull());
    fireEvent.click(screen.getByRole('link', { name: 'Transmitere' }));
    const row = await screen.findByRole('row', { name: /FCT4/ });
    const again = within(row).getByRole('button', { name: 'Se transmite...' }) as HTMLButtonElement;
    expect(again.disabled).toBe(true);
    fireEvent.click(again);

    await act(async () => core.releaseValidation());
    await waitFor(() => expect(uploadsOf(core.invoke)).toHaveLength(1));
    await act(async () => core.release());
    await waitFor(() => expect(within(row).getByRole('button', { name: 'Transmite' })).toBeTruthy());
    expect(uploadsOf(core.invoke)).toEqual([{ invoiceId: 1, modTest: false }]);
  });

  it('shows an upload running in another window as busy, and an unanswered one in words', async () => {
    installCore([
      invoice({ id: 1, numar: 4, xml_path: '/x.xml', incarcare_in_curs: true }),
      invoice({ id: 2, numar: 5, xml_path: '/x.xml', incarcare_neconfirmata: '2025-03-10 10:00:00' }),
    ]);
    useAppStore.getState().setActiveCompany(company({ id: 7 }));
    await renderAt('/depunere');
    const out = await screen.findByRole('row', { name: /FCT4/ });
    expect((within(out).getByRole('button', { name: 'Se transmite...' }) as HTMLButtonElement).disabled).toBe(true);
    expect((within(out).getByRole('button', { name: 'Acțiuni' }) as HTMLButtonElement).disabled).toBe(true);
    const unanswered = screen.getByRole('row', { name: /FCT5/ });
    expect(within(unanswered).getByText('Trimisă fără confirmare')).toBeTruthy();
    expect((within(unanswered).getByRole('button', { name: 'Transmite' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    ['"Nu" sends nothing and validates nothing', false, []],
    ['"Da" sends it, confirmed', true, [{ invoiceId: 2, modTest: false, confirmaRetrimitere: true }]],
  ])('asks before sending an invoice whose upload got no answer: %s', async (_name, answer, uploads) => {
    const core = installCore([invoice({ id: 2, numar: 5, xml_path: '/x.xml', incarcare_neconfirmata: '2025-03-10' })]);
    const shell = installShellFacilities([answer]);
    useAppStore.getState().setActiveCompany(company({ id: 7 }));
    await renderAt('/depunere');
    const row = await screen.findByRole('row', { name: /FCT5/ });
    fireEvent.click(within(row).getByRole('button', { name: 'Transmite' }));
    if (answer) {
      await waitFor(() => expect(uploadsOf(core.invoke)).toHaveLength(1));
      await act(async () => core.release());
      await screen.findByText('Transmis cu succes! Index: 5001');
    } else {
      await screen.findByText('Factura nu a fost trimisă.');
      expect(calledCommands(core.invoke)).not.toContain('validate_xml');
    }
    expect(uploadsOf(core.invoke)).toEqual(uploads);
    const asked = shell.mock.calls.filter(([op]) => op === SHELL_OPS.ask);
    expect(asked).toHaveLength(1);
    expect((asked[0] as unknown as [string, { message: string }])[1].message).toBe(MAYBE_RECEIVED);
  });

  it('sends nothing when the mode changes while "Transmite" validates, and says why', async () => {
    const core = installCore([invoice({ id: 1, numar: 4, xml_path: '/x.xml' })], undefined, {
      holdValidation: true,
      modTest: true,
    });
    useAppStore.getState().setActiveCompany(core.active.company);
    await renderAt('/depunere');
    fireEvent.click(
      within(await screen.findByRole('row', { name: /FCT4/ })).getByRole('button', { name: 'Transmite' }),
    );
    await act(async () => {});
    core.active.company = company({ id: 7, mod_test: false });
    await act(async () => useAppStore.getState().setActiveCompany(core.active.company));
    await act(async () => core.releaseValidation());
    await screen.findByText(modeChangedText(false));
    expect(uploadsOf(core.invoke)).toEqual([]);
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
