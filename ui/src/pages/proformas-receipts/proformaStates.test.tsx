import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Proforma, Serie } from '../../api/types';
import { resetStore } from '../../test/fakeCore';
import { callsOf, installScreensCore, installShellFacilities, partner } from '../../test/fakeScreensCore';
import { renderAt } from '../../test/renderApp';

const proforma = (id: number, overrides: Partial<Proforma> = {}): Proforma => ({
  id,
  firma_id: 7,
  partener_id: 1,
  seria: 'PF',
  numar: id,
  data_emitere: '2025-03-01',
  data_scadenta: null,
  moneda: 'RON',
  observatii: null,
  total_fara_tva: 100,
  total_tva: 21,
  total: 121,
  factura_id: null,
  created_at: null,
  partener_denumire: 'Client SRL',
  anulata: 0,
  data_anulare: null,
  ...overrides,
});

const serie: Serie = {
  id: 3,
  firma_id: 7,
  serie: 'PF',
  numar_curent: 11,
  numar_start: 1,
  implicita: true,
  created_at: null,
};

beforeEach(() => resetStore());

describe('the proformas list', () => {
  it('shows a cancelled proforma as cancelled and offers an invoice only for one in force and not invoiced', async () => {
    installScreensCore({
      answers: {
        list_proforme: () => [
          proforma(1),
          proforma(2, { factura_id: 40 }),
          proforma(3, { anulata: 1, data_anulare: '2025-03-02 10:00:00' }),
          proforma(4, { anulata: 1, factura_id: 41 }),
        ],
        list_serii_proforme: () => [serie],
      },
    });
    installShellFacilities();
    await renderAt('/proforme');
    const row = async (label: string) => within((await screen.findByText(label)).closest('tr')!);
    const states: [string, string, boolean][] = [];
    for (const label of ['PF1', 'PF2', 'PF3', 'PF4']) {
      const r = await row(label);
      const status = ['Activă', 'Facturată', 'Anulată'].find((s) => r.queryByText(s) !== null) ?? '';
      states.push([label, status, r.queryByRole('button', { name: 'Creare factură' }) !== null]);
    }
    expect(states).toEqual([
      ['PF1', 'Activă', true],
      ['PF2', 'Facturată', false],
      ['PF3', 'Anulată', false],
      ['PF4', 'Anulată', false],
    ]);
  });
});

describe('a proforma line’s quantity', () => {
  it('typed 0 is shown as a value of 0,00 and stored as 0, not 1', async () => {
    const { invoke } = installScreensCore({
      partners: [partner()],
      answers: {
        list_proforme: () => [],
        list_serii_proforme: () => [serie],
        create_proforma: () => proforma(12, { total_fara_tva: 0, total_tva: 0, total: 0 }),
      },
    });
    installShellFacilities();
    await renderAt('/proforme');
    await screen.findByText('Nu există facturi proforme.');
    await act(async () => {});
    fireEvent.click(screen.getByRole('button', { name: '+ Proformă nouă' }));
    fireEvent.change(screen.getByLabelText('Serie *'), { target: { value: '3' } });
    fireEvent.change(screen.getByLabelText('Denumire linia 1'), { target: { value: 'Transport' } });
    fireEvent.change(screen.getByLabelText('Cantitate linia 1'), { target: { value: '0' } });
    fireEvent.change(screen.getByLabelText('Preț unitar linia 1'), { target: { value: '150' } });
    const lineRow = screen.getByLabelText('Denumire linia 1').closest('tr')!;
    expect(lineRow.textContent).toContain('0,00');
    expect(lineRow.textContent).not.toContain('150,00');
    fireEvent.click(screen.getByRole('button', { name: 'Salvează proforma' }));
    await waitFor(() => expect(callsOf(invoke, 'create_proforma')).toHaveLength(1));
    expect(callsOf(invoke, 'create_proforma')[0]).toMatchObject({
      data: { linii: [{ denumire: 'Transport', cantitate: 0, pret_unitar: 150 }] },
    });
  });
});
