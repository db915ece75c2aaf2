import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import type { Chitanta } from '../../api/types';
import { resetStore } from '../../test/fakeCore';
import { receipt } from '../../test/fixtures';
import { callsOf, installScreensCore, installShellFacilities, partner } from '../../test/fakeScreensCore';
import { renderAt } from '../../test/renderApp';

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });

const unpaid = (id: number, partenerId: number, name: string, cui: string | null, rest: number) => ({
  id,
  seria: 'FCT',
  numar: id,
  data_emitere: `2025-01-0${id}`,
  partener_id: partenerId,
  partener_denumire: name,
  cui_partener: cui,
  total: rest,
  moneda: 'RON',
  suma_incasata: 0,
  rest_de_plata: rest,
});

/** A new payment with Client Unu picked from the list and 40 spread over its invoice. */
async function pickClientUnu() {
  const core = installScreensCore({
    partners: [
      partner({ id: 1, denumire: 'Client Unu SRL', cui: 'RO111' }),
      partner({ id: 2, denumire: 'Ion Popescu', cui: null }),
    ],
    answers: {
      list_chitante: () => [],
      list_serii_chitante: () => [
        { id: 1, firma_id: 7, serie: 'CH', numar_curent: 0, numar_start: 1, implicita: true, created_at: null },
      ],
      get_facturi_neplatite: () => [
        unpaid(1, 1, 'Client Unu SRL', 'RO111', 100),
        unpaid(2, 2, 'Ion Popescu', null, 60),
      ],
      create_chitanta: (args) => receipt(args.data as Partial<Chitanta>),
    },
  });
  installShellFacilities();
  await renderAt('/incasari');
  await screen.findByText('Nu există chitanțe. Emite prima chitanță.');
  await act(async () => {});
  fireEvent.click(screen.getByRole('button', { name: '+ Înregistrare încasare' }));
  await screen.findByTestId('receipt-form');
  fireEvent.focus(field('Plătitor *'));
  fireEvent.mouseDown(await screen.findByRole('option', { name: /Client Unu SRL/ }));
  expect(field('CUI plătitor').value).toBe('RO111');
  type('Sumă *', '40');
  expect(field('Sumă alocată FCT-1').value).toBe('40,00');
  return core;
}

const shownInvoices = () =>
  within(screen.getByTestId('allocation-table'))
    .getAllByRole('row')
    .slice(1, -1)
    .map((r) => r.getAttribute('data-invoice'));

beforeEach(() => resetStore());

describe('the payer of a new payment', () => {
  it('retyped to another name drops the partner picked and its CUI; the payment goes to what is shown', async () => {
    const { invoke } = await pickClientUnu();
    type('Plătitor *', 'Ion Popescu');
    expect(field('CUI plătitor').value).toBe('');
    await waitFor(() => expect(shownInvoices()).toEqual(['FCT-2']));
    expect(field('Sumă alocată FCT-2').value).toBe('40,00');
    expect(field('Reprezentând').value).toBe('Contravaloare fact. FCT-2');
    fireEvent.click(screen.getByRole('button', { name: 'Emite' }));
    await waitFor(() => expect(callsOf(invoke, 'create_chitanta')).toHaveLength(1));
    const sent = callsOf(invoke, 'create_chitanta')[0] as { data: Record<string, unknown> };
    expect(sent.data).toMatchObject({
      platitor: 'Ion Popescu',
      suma: 40,
      alocari: [{ factura_id: 2, suma_alocata: 40 }],
    });
    expect(sent.data.cui_platitor).toBeUndefined();
  });

  it('retyped to a name of no partner, or cleared, pays no invoice of the partner picked before', async () => {
    const { invoke } = await pickClientUnu();
    type('Plătitor *', '');
    expect(screen.queryByTestId('allocation-table')).toBeNull();
    type('Plătitor *', 'Ion Ionescu');
    expect(screen.queryByTestId('allocation-table')).toBeNull();
    expect(field('CUI plătitor').value).toBe('');
    fireEvent.click(screen.getByRole('button', { name: 'Emite' }));
    await waitFor(() => expect(callsOf(invoke, 'create_chitanta')).toHaveLength(1));
    const sent = callsOf(invoke, 'create_chitanta')[0] as { data: Record<string, unknown> };
    expect(sent.data).toMatchObject({ platitor: 'Ion Ionescu', suma: 40 });
    expect(sent.data.alocari).toBeUndefined();
    expect(sent.data.cui_platitor).toBeUndefined();
  });

  it('asks the core for the payer’s unpaid invoices, never for the company’s whole list', async () => {
    const { invoke } = await pickClientUnu();
    type('Plătitor *', 'Ion Popescu');
    await waitFor(() => expect(shownInvoices()).toEqual(['FCT-2']));
    // The name's question goes once the core has answered the pick's.
    await waitFor(() =>
      expect(callsOf(invoke, 'get_facturi_neplatite').map((args) => args.query)).toEqual([
        { moneda: 'RON', limit: 100 },
        { partener_id: 1, moneda: 'RON', limit: 1000 },
        { denumire_partener: 'Ion Popescu', moneda: 'RON', limit: 1000 },
      ]),
    );
  });

  it('typed key by key while the core answers, asks for the invoices of the name typed last, not of every key', async () => {
    // Each name's question waits until the test lets the core answer it.
    const waiting: (() => void)[] = [];
    const answerWaiting = () => act(async () => waiting.splice(0).forEach((answer) => answer()));
    const { invoke } = installScreensCore({
      partners: [partner({ id: 2, denumire: 'Ion Popescu', cui: null })],
      answers: {
        list_chitante: () => [],
        list_serii_chitante: () => [],
        get_facturi_neplatite: (args) => {
          const name = (args.query as { denumire_partener?: string }).denumire_partener;
          const rows = [unpaid(2, 2, 'Ion Popescu', null, 60)];
          if (name === undefined) return rows;
          return new Promise((resolve) => waiting.push(() => resolve(name === 'Ion Popescu' ? rows : [])));
        },
      },
    });
    installShellFacilities();
    await renderAt('/incasari');
    await screen.findByText('Nu există chitanțe. Emite prima chitanță.');
    fireEvent.click(screen.getByRole('button', { name: '+ Înregistrare încasare' }));
    await screen.findByTestId('receipt-form');
    const asked = () => callsOf(invoke, 'get_facturi_neplatite').map((args) => args.query);
    await waitFor(() => expect(asked()).toHaveLength(1));
    for (const typed of ['I', 'Io', 'Ion', 'Ion P', 'Ion Popescu']) {
      type('Plătitor *', typed);
      await act(async () => {});
    }
    expect(asked()).toEqual([
      { moneda: 'RON', limit: 100 },
      { denumire_partener: 'I', moneda: 'RON', limit: 1000 },
    ]);
    await answerWaiting();
    await waitFor(() => expect(asked()).toHaveLength(3));
    await answerWaiting();
    await waitFor(() => expect(shownInvoices()).toEqual(['FCT-2']));
    expect(asked()[2]).toEqual({ denumire_partener: 'Ion Popescu', moneda: 'RON', limit: 1000 });
    expect(asked()).toHaveLength(3);
  });

  it('written again in other letter case keeps the pick and its CUI', async () => {
    await pickClientUnu();
    type('Plătitor *', 'client unu srl');
    expect(field('CUI plătitor').value).toBe('RO111');
    expect(shownInvoices()).toEqual(['FCT-1']);
    expect(field('Sumă alocată FCT-1').value).toBe('40,00');
  });
});
