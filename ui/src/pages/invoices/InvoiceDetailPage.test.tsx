import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Chitanta, Invoice, InvoiceLine } from '../../api/types';
import * as invoiceDocs from '../../pdf/invoicePdf';
import * as combinedDocs from '../../pdf/invoiceWithReceiptPdf';
import { SHELL_OPS } from '../../shell/facilities';
import { useAppStore } from '../../shell/store';
import { resetStore } from '../../test/fakeCore';
import { callsOf, installScreensCore, partner } from '../../test/fakeScreensCore';
import { invoice } from '../../test/fixtures';
import { renderAt } from '../../test/renderApp';

vi.mock('../../pdf/invoicePdf', async (original) => {
  const actual = await original<typeof import('../../pdf/invoicePdf')>();
  return {
    ...actual,
    buildInvoicePdf: vi.fn(actual.buildInvoicePdf),
    previewPdfAddress: vi.fn(async () => 'blob:app://quorvane/preview'),
  };
});
vi.mock('../../pdf/invoiceWithReceiptPdf', async (original) => {
  const actual = await original<typeof import('../../pdf/invoiceWithReceiptPdf')>();
  return { ...actual, buildInvoiceWithReceiptPdf: vi.fn(actual.buildInvoiceWithReceiptPdf) };
});

const line: InvoiceLine = {
  id: 1,
  factura_id: 5,
  nr_linie: 1,
  denumire: 'Consultanță',
  um: 'ore',
  um_ubl: 'HUR',
  cantitate: 1,
  pret_unitar: 100,
  cota_tva: '21',
  valoare_linie: 100,
  valoare_tva: 21,
};

function receipt(id: number, status: string): Chitanta {
  return {
    id,
    firma_id: 9,
    factura_id: 5,
    serie: 'CH',
    numar: id,
    data_emitere: '2025-03-11',
    platitor: 'Client SRL',
    cui_platitor: null,
    suma: 40,
    moneda: 'RON',
    mod_plata: 'numerar',
    reprezentand: null,
    numar_document: null,
    data_document: null,
    status,
    motiv_anulare: null,
    data_anulare: null,
    created_at: null,
    factura_serie: 'FCT',
    factura_numar: 12,
  };
}

/**
 * One invoice of company 9 (Beta Trans SRL) while company 7 is active; `saveAnswer` is what the save dialog answers,
 * and a write to a path under /interzis is refused as the shell refuses a path outside its scope.
 */
async function openDetail(
  values: Partial<Invoice>,
  options: { receipts?: Chitanta[]; answers?: Record<string, (a: Record<string, unknown>) => unknown> } = {},
) {
  let current = invoice({ id: 5, firma_id: 9, seria: 'FCT', numar: 12, total: 121, ...values });
  const core = installScreensCore({
    answers: {
      get_invoice: () => ({ invoice: current, lines: [line] }),
      // As the core answers the receipts issued for one invoice: all of them, newest first.
      list_chitante: (a) => {
        const rows = (a.query as { factura_id?: number } | undefined)?.factura_id === 5 ? (options.receipts ?? []) : [];
        return { rows, count_all: rows.length, count_matching: rows.length };
      },
      generate_xml: () => {
        current = { ...current, xml_path: '/date/xml/FCT_12.xml' };
        return current.xml_path;
      },
      validate_xml: () => ({ valid: true, message: '' }),
      upload_xml: () => {
        current = { ...current, index_incarcare: '4521', status_depunere: 'incarcata' };
        return { success: true, index_incarcare: '4521', message: '' };
      },
      stornare_factura: () => ({ ...current, id: 6, numar: 13 }),
      ...options.answers,
    },
  });
  const dialogs: Record<string, unknown>[] = [];
  const shell = vi.fn(async (op: string, args: Record<string, unknown>): Promise<unknown> => {
    if (op === SHELL_OPS.ask) return true;
    if (op === SHELL_OPS.save) {
      dialogs.push(args);
      return '/interzis/factura.pdf';
    }
    if (op === SHELL_OPS.writeFile) throw new Error('forbidden path: /interzis/factura.pdf');
    return null;
  });
  window.__QUORVANE_IPC__!.shell = shell;
  await renderAt('/factura/5');
  await screen.findByRole('heading', { name: 'Factură FCT12' });
  return { ...core, shell, dialogs };
}

const actions = () =>
  within(screen.getByTestId('detail-actions'))
    .getAllByRole('button')
    .map((b) => b.textContent)
    .concat(
      within(screen.getByTestId('detail-actions'))
        .queryAllByRole('link')
        .map((l) => l.textContent),
    );
const message = () => screen.getByTestId('detail-message').querySelector('span')?.textContent;

beforeEach(() => {
  resetStore();
  vi.clearAllMocks();
  URL.revokeObjectURL = vi.fn();
});

describe('invoice detail', () => {
  it('transmits an invoice without XML: writes it once, validates that file, uploads; then shows the new state', async () => {
    const { invoke } = await openDetail({ xml_path: null });
    fireEvent.click(screen.getByRole('button', { name: 'Transmite la ANAF' }));
    await waitFor(() => expect(message()).toBe('Transmis cu succes! Index: 4521'));
    expect(callsOf(invoke, 'generate_xml')).toHaveLength(1);
    expect(callsOf(invoke, 'validate_xml')).toEqual([{ xmlPath: '/date/xml/FCT_12.xml' }]);
    expect(callsOf(invoke, 'upload_xml')).toEqual([{ invoiceId: 5, modTest: false }]);
    // Uploaded: locked without leaving the screen.
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Generare XML' })).toBeNull());

    // The success belongs to the environment it was sent to: switched to the other one, it is no longer claimed.
    const active = useAppStore.getState().activeCompany!;
    await act(async () => useAppStore.getState().setActiveCompany({ ...active, mod_test: !active.mod_test }));
    expect(screen.queryByTestId('detail-message')).toBeNull();
  });

  it('a refused validation stops before the upload; a stored XML is validated without writing it again', async () => {
    const { invoke } = await openDetail(
      { xml_path: '/date/xml/FCT_12.xml' },
      { answers: { validate_xml: () => ({ valid: false, message: 'BR-RO-010' }) } },
    );
    fireEvent.click(screen.getByRole('button', { name: 'Transmite la ANAF' }));
    await waitFor(() => expect(message()).toBe('Validare eșuată: BR-RO-010'));
    expect(callsOf(invoke, 'generate_xml')).toHaveLength(0);
    expect(callsOf(invoke, 'upload_xml')).toHaveLength(0);
  });

  it.each([
    [
      'an uploaded invoice keeps only the receipt and the documents',
      { status_depunere: 'incarcata', index_incarcare: '1', xml_path: '/x.xml' },
      ['Emite chitanță', 'Vizualizare PDF', 'Descarcă PDF'],
    ],
    [
      'a cancelled invoice loses the transmission and the cancellation',
      { anulata: 1, xml_path: '/x.xml' },
      [
        'Generare XML',
        'Validare XML',
        'Upload ANAF',
        'Emite chitanță',
        'Vizualizare PDF',
        'Descarcă PDF',
        'Stornare',
        'Șterge',
        'Editare',
      ],
    ],
    [
      'a paid invoice with an upload refused',
      { suma_incasata: 121, status_depunere: 'eroare', index_incarcare: '1', xml_path: '/x.xml' },
      [
        'Re-transmite',
        'Generare XML',
        'Validare XML',
        'Re-upload ANAF',
        'Verificare stare',
        'Vizualizare PDF',
        'Descarcă PDF',
        'Anulare',
        'Stornare',
        'Șterge',
        'Editare',
      ],
    ],
    [
      'a reversal invoice is neither edited nor paid by a receipt',
      { storno_ref_id: 4, total: -121, total_fara_tva: -100, total_tva: -21, xml_path: '/x.xml' },
      [
        'Transmite la ANAF',
        'Generare XML',
        'Validare XML',
        'Upload ANAF',
        'Vizualizare PDF',
        'Descarcă PDF',
        'Anulare',
        'Șterge',
      ],
    ],
    [
      'an original with its reversal is neither edited nor paid by a receipt',
      { stornata: 1, xml_path: '/x.xml' },
      [
        'Transmite la ANAF',
        'Generare XML',
        'Validare XML',
        'Upload ANAF',
        'Vizualizare PDF',
        'Descarcă PDF',
        'Anulare',
        'Șterge',
      ],
    ],
  ])('%s', async (_what, values, expected) => {
    await openDetail(values);
    expect(actions()).toEqual(expected);
  });

  it('an invoice imported without a client says so and leads to the editor to choose one', async () => {
    await openDetail({ partener_id: null, partener_denumire: null });
    const hint = screen.getByTestId('needs-client');
    expect(hint.textContent).toContain('Factura nu are client. Alegeți clientul în editor înainte de a genera XML-ul.');
    expect(within(hint).getByRole('link', { name: 'Alegeți clientul' }).getAttribute('href')).toBe(
      '/factura/5/editare',
    );
  });

  it('an invoice with its client shows the client, and no hint', async () => {
    await openDetail({});
    expect(screen.queryByTestId('needs-client')).toBeNull();
  });

  it('a cancelled invoice shows its mark, reason and the calendar day of the cancellation', async () => {
    await openDetail({ anulata: 1, motiv_anulare: 'Client greșit', data_anulare: '2024-03-05 14:20:11' });
    expect(within(screen.getByTestId('invoice-state')).getByText('Anulată')).toBeTruthy();
    expect(screen.getByText('Motiv anulare').nextSibling?.textContent).toBe('Client greșit');
    expect(screen.getByText('Data anulare').nextSibling?.textContent).toBe('05.03.2024');
  });

  it('prints the invoice’s own company as the supplier, and shows a failed save instead of passing it by', async () => {
    const { dialogs } = await openDetail({});
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Descarcă PDF' }));
    });
    await waitFor(() => expect(message()).toBe('Eroare salvare PDF: forbidden path: /interzis/factura.pdf'), {
      timeout: 5000,
    });
    expect(vi.mocked(invoiceDocs.buildInvoicePdf).mock.calls[0]?.[2]).toMatchObject({
      id: 9,
      denumire: 'Beta Trans SRL',
    });
    expect(dialogs[0]).toMatchObject({ options: { defaultPath: 'Factura_FCT-12_2025.pdf' } });
  });

  it('the combined preview takes the newest receipt in force, and its "Descarcă" saves the combined document', async () => {
    const { dialogs } = await openDetail(
      { suma_incasata: 40 },
      { receipts: [receipt(3, 'anulata'), receipt(2, 'activa')] },
    );
    await act(async () => {
      fireEvent.click(await screen.findByRole('button', { name: 'PDF factură + chitanță' }));
    });
    const preview = await screen.findByRole('dialog', { name: 'Previzualizare PDF' });
    expect(vi.mocked(combinedDocs.buildInvoiceWithReceiptPdf).mock.calls[0]?.[4]).toMatchObject({ id: 2 });
    await act(async () => {
      fireEvent.click(within(preview).getByRole('button', { name: 'Descarcă' }));
    });
    await waitFor(() => expect(dialogs).toHaveLength(1));
    expect(dialogs[0]).toMatchObject({ options: { defaultPath: 'Factura+Chitanta_FCT-12_2025.pdf' } });
  });

  it('reads its own receipts and its own client, never the company’s whole lists, and prints that client', async () => {
    const partners = [
      partner({ id: 30, firma_id: 9, denumire: 'Ștefănescu SRL' }),
      partner({ id: 31, firma_id: 9, denumire: 'Ștefănescu SRL', cui: 'RO31' }),
    ];
    const { invoke } = await openDetail(
      { partener_id: 31, partener_denumire: 'Ștefănescu SRL' },
      { receipts: [receipt(2, 'activa')], answers: { list_partners: () => partners } },
    );
    await screen.findByText('Chitanțe emise (1)');
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Vizualizare PDF' }));
    });
    expect(callsOf(invoke, 'list_chitante')).toEqual([{ firmaId: 9, query: { factura_id: 5, limit: 1000 } }]);
    expect(callsOf(invoke, 'list_partners')).toEqual([{ firmaId: 9, query: { id: 31, limit: 1 } }]);
    await waitFor(() =>
      expect(vi.mocked(invoiceDocs.buildInvoicePdf).mock.calls.at(-1)?.[3]).toMatchObject({ id: 31 }),
    );
  });

  it('with only cancelled receipts there is no combined document to offer', async () => {
    await openDetail({}, { receipts: [receipt(3, 'anulata')] });
    await screen.findByText('Chitanțe emise (1)');
    expect(screen.queryByRole('button', { name: 'PDF factură + chitanță' })).toBeNull();
  });

  it('proposes the unpaid remainder as the receipt amount', async () => {
    await openDetail({ total: 100, suma_incasata: 40 });
    expect(screen.getByText('Rest de plată').nextSibling?.textContent?.replace(/\u00a0/g, ' ')).toBe('60,00 RON');
    fireEvent.click(screen.getByRole('button', { name: 'Emite chitanță' }));
    expect((screen.getByLabelText('Sumă (RON) *') as HTMLInputElement).value).toBe('60,00');
  });

  it('asks before the receipt form drops typed text, by "×", a link or "Ieșire"; reopening keeps it', async () => {
    const { shell } = await openDetail({ total: 100 });
    const asked = () => shell.mock.calls.filter(([op]) => op === SHELL_OPS.ask).length;
    const issue = () => within(screen.getByTestId('detail-actions')).getByRole('button', { name: 'Emite chitanță' });
    const form = () => screen.queryByRole('form', { name: 'Emitere chitanță' });
    fireEvent.click(issue());
    fireEvent.input(screen.getByLabelText('Plătitor *'), { target: { value: 'Scris de mână' } });

    shell.mockImplementationOnce(async () => false).mockImplementationOnce(async () => false);
    await act(async () => fireEvent.click(within(form()!).getByRole('button', { name: 'Închide' })));
    await act(async () => fireEvent.click(screen.getByRole('link', { name: 'Acasă' })));
    fireEvent.click(issue());
    expect(asked()).toBe(2);
    expect(screen.getByRole('heading', { name: 'Factură FCT12' })).toBeTruthy();
    expect((screen.getByLabelText('Plătitor *') as HTMLInputElement).value).toBe('Scris de mână');

    fireEvent.click(within(form()!).getByRole('button', { name: 'Ieșire' }));
    await waitFor(() => expect(form()).toBeNull());
    expect(asked()).toBe(3);
    fireEvent.click(issue());
    fireEvent.click(within(form()!).getByRole('button', { name: 'Închide' }));
    await waitFor(() => expect(form()).toBeNull());
    expect(asked()).toBe(3);
  });

  it('a storno stays on the reversed invoice and names the new one', async () => {
    await openDetail({});
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Stornare' }));
    });
    await waitFor(() => expect(message()).toBe('Factură stornată. Storno: FCT13'));
  });

  it('a long invoice draws the lines in view, under a title that counts them all', async () => {
    const lines = Array.from({ length: 500 }, (_, i) => ({
      ...line,
      id: i + 1,
      nr_linie: i + 1,
      denumire: `Linia ${i + 1}`,
    }));
    await openDetail(
      {},
      {
        answers: {
          get_invoice: () => ({ invoice: invoice({ id: 5, firma_id: 9, seria: 'FCT', numar: 12, total: 121 }), lines }),
        },
      },
    );
    const table = await screen.findByTestId('invoice-lines');
    expect(screen.getByRole('heading', { name: 'Linii factură (500)' })).toBeTruthy();
    const drawn = within(table)
      .getAllByRole('row')
      .filter((row) => within(row).queryAllByRole('cell').length > 0);
    expect(drawn[0]?.textContent).toContain('Linia 1');
    expect(drawn.length).toBeGreaterThan(10);
    expect(drawn.length).toBeLessThan(100);
    // The rows left out still take their place, so the box scrolls to the last line.
    expect(table.querySelector('tr[aria-hidden="true"]')).not.toBeNull();
  });

  it('reads in Romanian: VAT categories by name, decimal commas, one date format, a Romanian label', async () => {
    const lines: InvoiceLine[] = [
      { ...line, id: 1, cantitate: 0.5, cota_tva: 'E', valoare_linie: 50, valoare_tva: 0 },
      { ...line, id: 2, cantitate: 1250.5, cota_tva: 'AE', valoare_linie: 125050, valoare_tva: 0 },
      { ...line, id: 3, cantitate: 2, cota_tva: '21' },
    ];
    await openDetail(
      { index_incarcare: '4521', status_depunere: 'incarcata', execution_status: 'ok' },
      {
        answers: {
          get_invoice: () => ({
            invoice: invoice({
              id: 5,
              firma_id: 9,
              seria: 'FCT',
              numar: 12,
              index_incarcare: '4521',
              execution_status: 'ok',
            }),
            lines,
          }),
          get_invoice_messages: () => [
            { id: 1, tip: 'FACTURA TRIMISA', data_creare: '202612171250', detalii: null, mesaj_eroare: null },
          ],
        },
      },
    );
    const table = await screen.findByTestId('invoice-lines');
    const cells = within(table)
      .getAllByRole('row')
      .slice(1)
      .map((row) =>
        within(row)
          .getAllByRole('cell')
          .map((c) => c.textContent),
      );
    expect(cells.map((row) => [row[2], row[5]])).toEqual([
      ['0,5', 'Scutit (E)'],
      ['1.250,5', 'Taxare inversă (AE)'],
      ['2', '21%'],
    ]);
    expect(screen.getByText('Stare execuție')).toBeTruthy();
    expect(screen.queryByText('Execution status')).toBeNull();
    expect(await screen.findByText('17.12.2026 12:50')).toBeTruthy();
  });
});
