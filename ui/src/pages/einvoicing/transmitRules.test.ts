import { describe, expect, it } from 'vitest';
import { invoice } from '../../test/fixtures';
import { invoicesToTransmit, offersTransmit, transmitMenuEntries } from './transmitRules';

describe('invoices to transmit', () => {
  it('drops cancelled and accepted invoices and sorts the rest oldest first, the list order within a day', () => {
    // As list_invoices gives them: newest date first, higher number first within a date.
    const list = [
      invoice({ id: 1, numar: 9, data_emitere: '2026-03-02' }),
      invoice({ id: 2, numar: 8, data_emitere: '2026-03-01', status_depunere: 'eroare' }),
      invoice({ id: 3, numar: 7, data_emitere: '2026-03-01', status_depunere: 'incarcata' }),
      invoice({ id: 4, numar: 6, data_emitere: '2026-02-20', status_depunere: 'depusa' }),
      invoice({ id: 5, numar: 5, data_emitere: '2026-02-19', status_depunere: 'validata' }),
      invoice({ id: 6, numar: 4, data_emitere: '2026-02-18', anulata: 1 }),
      invoice({ id: 7, numar: 3, data_emitere: '2026-02-17', anulata: 1, status_depunere: 'eroare' }),
      invoice({ id: 8, numar: 2, data_emitere: '2026-02-16' }),
    ];
    expect(invoicesToTransmit(list).map((i) => i.id)).toEqual([8, 2, 3, 1]);
  });
});

describe('what a row offers', () => {
  const cases: [string, Parameters<typeof invoice>[0], boolean, string[]][] = [
    ['new, no XML', {}, true, ['generate', 'edit', 'delete']],
    ['new with XML', { xml_path: '/x.xml' }, true, ['generate', 'validate', 'upload', 'edit', 'delete']],
    // Held by the tax authority: only its status can be followed, nothing is sent again.
    [
      'uploaded, verdict pending',
      { xml_path: '/x.xml', index_incarcare: '5001', status_depunere: 'incarcata' },
      false,
      ['status'],
    ],
    [
      'uploaded, verdict nok not yet recorded as error',
      { xml_path: '/x.xml', index_incarcare: '5001', status_depunere: 'incarcata', execution_status: 'nok' },
      false,
      ['status'],
    ],
    [
      'refused',
      { xml_path: '/x.xml', index_incarcare: '5001', status_depunere: 'eroare' },
      true,
      ['generate', 'validate', 'upload', 'status', 'edit', 'delete'],
    ],
    [
      'refused, verdict nok',
      { xml_path: '/x.xml', index_incarcare: '5001', execution_status: 'nok' },
      true,
      ['generate', 'validate', 'upload', 'status', 'edit', 'delete'],
    ],
    [
      'index without a refusal',
      { xml_path: '/x.xml', index_incarcare: '5001' },
      false,
      ['generate', 'validate', 'status', 'edit', 'delete'],
    ],
    [
      'refused, XML gone',
      { index_incarcare: '5001', status_depunere: 'eroare' },
      true,
      ['generate', 'status', 'edit', 'delete'],
    ],
    ['reversed original', { stornata: 1 }, true, ['generate', 'delete']],
    ['reversal', { storno_ref_id: 3, total: -121 }, true, ['generate', 'delete']],
  ];
  it.each(cases)('%s', (_name, fields, transmit, entries) => {
    const inv = invoice(fields);
    expect(offersTransmit(inv)).toBe(transmit);
    expect(transmitMenuEntries(inv)).toEqual(entries);
  });
});
