import { fireEvent, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Chitanta, Company } from '../../api/types';
import { resetStore } from '../../test/fakeCore';
import { installScreensCore, installShellFacilities } from '../../test/fakeScreensCore';
import { company, receipt } from '../../test/fixtures';
import { renderAt } from '../../test/renderApp';

// The documents are rendered elsewhere; here only the company they are given counts.
const saved = vi.hoisted(() => ({ issuers: [] as Company[] }));
vi.mock('../../pdf/receiptPdf', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../pdf/receiptPdf')>()),
  saveReceiptPdf: async (_receipt: Chitanta, issuer: Company) => {
    saved.issuers.push(issuer);
    return true;
  },
}));

beforeEach(() => {
  resetStore();
  saved.issuers = [];
});

describe('the issuer of a receipt document', () => {
  it('is the receipt’s own company, not the active one', async () => {
    const own = company({ id: 9, denumire: 'Beta Trans SRL', cui: 'RO87654321', selectata: false });
    installScreensCore({
      companies: [company({ id: 7, denumire: 'Alfa Construct SRL' }), own],
      activeId: 7,
      answers: {
        get_chitanta: () => receipt({ firma_id: 9 }),
        get_incasari_factura: () => [],
      },
    });
    installShellFacilities();
    await renderAt('/incasari/5');
    fireEvent.click(await screen.findByRole('button', { name: 'Descarcă PDF' }));
    await waitFor(() => expect(saved.issuers).toHaveLength(1));
    expect(saved.issuers[0]?.denumire).toBe('Beta Trans SRL');
  });
});
