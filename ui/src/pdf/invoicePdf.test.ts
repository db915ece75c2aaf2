import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { InvoiceLine, Partner } from '../api/types';
import { company, invoice, receipt as receiptFixture } from '../test/fixtures';
import { buildInvoicePdf, invoicePdfFileName, pdfVatCodeLabel, saveInvoicePdf } from './invoicePdf';
import {
  buildInvoiceWithReceiptPdf,
  invoiceWithReceiptPdfFileName,
  newestActiveReceipt,
  saveInvoiceWithReceiptPdf,
} from './invoiceWithReceiptPdf';
import { formatPdfNumber, formatPdfQuantity } from './numbers';
import { renderPdf, type PdfDocument } from './pdf';
import { hasPdftotext, readBackPdf, textsOf } from './testing';

function line(overrides: Partial<InvoiceLine> = {}): InvoiceLine {
  return {
    id: 1,
    factura_id: 1,
    nr_linie: 1,
    denumire: 'Consultanță',
    um: 'ore',
    um_ubl: 'HUR',
    cantitate: 2,
    pret_unitar: 50,
    cota_tva: '21',
    valoare_linie: 100,
    valoare_tva: 21,
    ...overrides,
  };
}

const partner: Partner = {
  id: 3,
  firma_id: 7,
  denumire: 'Beta Trade SRL',
  cui: 'RO7654321',
  cod_tara: 'RO',
  adresa: 'Str. Lungă 5',
  localitate: 'Brașov',
  judet: 'Brașov',
  tara: 'Romania',
  cod_inregistrare: 'J08/1/2020',
  email: 'office@beta.ro',
  telefon: '0268000000',
  platitor_tva: true,
  created_at: null,
};

const receipt = receiptFixture({
  id: 4,
  factura_id: 1,
  numar: 9,
  data_emitere: '2025-01-12',
  platitor: 'Beta Trade SRL',
  cui_platitor: 'RO7654321',
  suma: 121,
  reprezentand: 'Contravaloare factură',
  factura_serie: 'FCT',
  factura_numar: 1,
});

const threeRates = [
  line({ denumire: 'A', cota_tva: '21', cantitate: 1, pret_unitar: 100, valoare_linie: 100, valoare_tva: 21 }),
  line({ denumire: 'B', cota_tva: '9', cantitate: 1.5, pret_unitar: 10, valoare_linie: 15, valoare_tva: 1.35, um: '' }),
  line({ denumire: 'C', cota_tva: '0', cantitate: 1, pret_unitar: 5, valoare_linie: 5, valoare_tva: 0 }),
];

/** The lines table: the first table whose header row starts with "Nr.". */
function linesTable(doc: PdfDocument): string[][] {
  const tables: { body: unknown[][] }[] = [];
  const walk = (n: unknown): void => {
    if (Array.isArray(n)) n.forEach(walk);
    else if (n && typeof n === 'object') {
      const o = n as Record<string, unknown>;
      if (o.table) tables.push(o.table as { body: unknown[][] });
      for (const k of ['stack', 'columns']) if (k in o) walk(o[k]);
    }
  };
  walk(doc.content);
  const table = tables.find((t) => textsOf(t.body[0])[0] === 'Nr.');
  if (!table) throw new Error('no lines table');
  return table.body.map((row) => row.map((cell) => textsOf(cell).join('')));
}

afterEach(() => vi.restoreAllMocks());

describe('number texts', () => {
  it.each([
    [1234.5, '1.234,50'],
    [0, '0,00'],
    [-2.675, '-2,68'],
    [-0.001, '0,00'],
    [1234567.891, '1.234.567,89'],
    [0.615 * 2, '1,23'],
  ])('formatPdfNumber(%s) = %s', (value, text) => expect(formatPdfNumber(value)).toBe(text));

  it.each([
    [1.5, '1,50'],
    [1.125, '1,125'],
    [1000, '1.000,00'],
  ])('formatPdfQuantity(%s) = %s', (value, text) => expect(formatPdfQuantity(value)).toBe(text));

  it.each([
    ['21', '21%'],
    ['11', '11%'],
    ['0', '0%'],
    ['E', 'Scutit'],
    ['AE', 'Taxare inversă'],
    ['24', '24%'],
  ])('pdfVatCodeLabel(%s) = %s', (code, label) => expect(pdfVatCodeLabel(code)).toBe(label));
});

describe('invoice document', () => {
  it('prints both parties, the heading, the lines and the per-rate rows of the non-zero groups, lowest rate first', () => {
    const doc = buildInvoicePdf(
      invoice({
        seria: 'FCT',
        numar: 12,
        data_emitere: '2025-01-31',
        total_fara_tva: 120,
        total_tva: 22.35,
        total: 142.35,
      }),
      threeRates,
      company({ adresa: 'Str. Mare 1', localitate: 'Cluj-Napoca', judet: 'Cluj', iban: 'RO49AAAA1B31007593840000' }),
      partner,
    );
    const texts = textsOf(doc.content);
    expect(texts.slice(0, 7)).toEqual([
      'FURNIZOR',
      'Alfa Construct SRL',
      'CUI: RO12345678',
      'Str. Mare 1',
      'Cluj-Napoca, Cluj',
      'IBAN: RO49AAAA1B31007593840000',
      'BENEFICIAR',
    ]);
    expect(texts).toContain('Seria FCT  Nr. 12  din 31.01.2025');
    expect(texts).toContain('Moneda: RON');
    expect(texts).toContain('Email: office@beta.ro');
    expect(texts.indexOf('Email: office@beta.ro')).toBeLessThan(texts.indexOf('Tel: 0268000000'));
    expect(linesTable(doc)).toEqual([
      ['Nr.', 'Denumire produs/serviciu', 'U.M.', 'Cantitate', 'Preț unitar', 'Valoare', 'Cotă TVA', 'Valoare TVA'],
      ['1', 'A', 'ore', '1,00', '100,00', '100,00', '21%', '21,00'],
      ['2', 'B', 'BUC', '1,50', '10,00', '15,00', '9%', '1,35'],
      ['3', 'C', 'ore', '1,00', '5,00', '5,00', '0%', '0,00'],
    ]);
    const totals = texts.slice(texts.indexOf('Baza impozabilă TVA 9%:'));
    expect(totals.slice(0, 13)).toEqual([
      'Baza impozabilă TVA 9%:',
      '15,00',
      'TVA 9%:',
      '1,35',
      'Baza impozabilă TVA 21%:',
      '100,00',
      'TVA 21%:',
      '21,00',
      '',
      '',
      'Total fără TVA:',
      '120,00 RON',
      'Total TVA:',
    ]);
    expect(texts).toContain('TOTAL DE PLATĂ:');
    expect(texts).toContain('142,35 RON');
    expect(texts).not.toContain('Baza impozabilă TVA 0%:');
    expect(texts.slice(-6)).toEqual([
      'Întocmit de',
      'Alfa Construct SRL',
      'Semnătură și ștampilă',
      'Beneficiar',
      'Beta Trade SRL',
      'Semnătură și ștampilă',
    ]);
    const footer = (doc.footer as (p: number, n: number) => unknown)(2, 3);
    expect(textsOf(footer)).toEqual(['Factură FCT-12 din 31.01.2025', 'https://brindavel.ro', 'Pagina 2 din 3']);
  });

  it('a company that is not a VAT payer gets six columns and only the amount to pay', () => {
    const doc = buildInvoicePdf(
      invoice({ total_tva: 0, total: 120 }),
      threeRates,
      company({ tip_tva: 'fara_tva' }),
      null,
    );
    const table = linesTable(doc);
    expect(table[0]).toEqual(['Nr.', 'Denumire produs/serviciu', 'U.M.', 'Cantitate', 'Preț unitar', 'Valoare']);
    const texts = textsOf(doc.content);
    expect(texts.filter((t) => t.includes('TVA'))).toEqual([]);
    expect(texts).toContain('TOTAL DE PLATĂ:');
  });

  it.each([
    ['la_incasare', 'TVA la încasare'],
    ['taxare_inversa', 'Taxare inversă'],
  ])('a %s company prints its VAT regime', (tip, note) => {
    expect(textsOf(buildInvoicePdf(invoice(), [line()], company({ tip_tva: tip }), null).content)).toContain(note);
  });

  it('without a partner record it names the invoice’s customer, or "-" and an empty signature when there is none', () => {
    const named = textsOf(
      buildInvoicePdf(invoice({ partener_denumire: 'Gamma SA' }), [line()], company(), null).content,
    );
    expect(named[named.indexOf('BENEFICIAR') + 1]).toBe('Gamma SA');
    expect(named.at(-2)).toBe('Gamma SA');
    const nobody = textsOf(buildInvoicePdf(invoice({ partener_denumire: null }), [line()], company(), null).content);
    expect(nobody[nobody.indexOf('BENEFICIAR') + 1]).toBe('-');
    expect(nobody.at(-2)).toBe('');
  });

  it('prints a due date and notes only when they are written', () => {
    const withBoth = textsOf(
      buildInvoicePdf(
        invoice({ data_scadenta: '2025-02-10', observatii: 'Plata în 30 de zile' }),
        [line()],
        company(),
        null,
      ).content,
    );
    expect(withBoth).toContain('Data scadenței: 10.02.2025');
    expect(withBoth).toContain('Observații:');
    for (const empty of ['', '  ', null]) {
      const texts = textsOf(
        buildInvoicePdf(invoice({ data_scadenta: empty, observatii: empty }), [line()], company(), null).content,
      );
      expect(texts.some((t) => t.startsWith('Data scadenței'))).toBe(false);
      expect(texts).not.toContain('Observații:');
    }
  });

  it('names its files from series, number and the issue year', () => {
    const inv = invoice({ seria: 'FCT', numar: 12, data_emitere: '2025-01-31' });
    expect(invoicePdfFileName(inv)).toBe('Factura_FCT-12_2025.pdf');
    expect(invoiceWithReceiptPdfFileName(inv)).toBe('Factura+Chitanta_FCT-12_2025.pdf');
  });
});

describe('invoice with receipt', () => {
  it('appends one receipt block of the same company after the invoice, keeping page and footer', () => {
    const plain = buildInvoicePdf(invoice(), [line()], company(), partner);
    const doc = buildInvoiceWithReceiptPdf(invoice(), [line()], company(), partner, receipt);
    expect(doc.pageMargins).toEqual(plain.pageMargins);
    expect(doc.footer).toBeDefined();
    const texts = textsOf(doc.content);
    expect(texts.slice(0, textsOf(plain.content).length)).toEqual(textsOf(plain.content));
    expect(texts.filter((t) => t === 'CHITANȚĂ')).toHaveLength(1);
    expect(texts).toContain('Serie CH  Nr. 9  Data: 12.01.2025');
    expect(texts).toContain('Emitent: Alfa Construct SRL');
  });

  it.each([
    [[], null],
    [[{ id: 3, status: 'anulata' }], null],
    [
      [
        { id: 3, status: 'anulata' },
        { id: 2, status: 'activa' },
        { id: 1, status: 'activa' },
      ],
      2,
    ],
    [[{ id: 5, status: 'activa' }], 5],
  ])('the newest receipt still in force is the one combined (%j)', (receipts, id) => {
    expect(newestActiveReceipt(receipts)?.id ?? null).toBe(id);
  });
});

describe('saving', () => {
  function fakeShell(answer: string | null) {
    const calls: [string, Record<string, unknown>][] = [];
    window.__QUORVANE_IPC__ = {
      invoke: vi.fn(),
      shell: vi.fn(async (op: string, args: Record<string, unknown>) => {
        calls.push([op, args]);
        return op === 'dialog:save' ? answer : null;
      }),
    };
    return calls;
  }

  it('proposes a name safe for the file system and writes the PDF to the chosen path', async () => {
    const calls = fakeShell('/home/ana/f.pdf');
    const inv = invoice({ seria: 'A/B\\C:D', numar: 3, data_emitere: '2026-02-01' });
    await expect(saveInvoicePdf(inv, [line()], company(), null)).resolves.toBe(true);
    expect(calls[0]).toEqual([
      'dialog:save',
      { options: { defaultPath: 'Factura_A_B_C_D-3_2026.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] } },
    ]);
    expect(calls[1]?.[0]).toBe('fs:write_file');
    expect(calls[1]?.[1].path).toBe('/home/ana/f.pdf');
  });

  it('a cancelled dialog writes nothing', async () => {
    const calls = fakeShell(null);
    await expect(saveInvoiceWithReceiptPdf(invoice(), [line()], company(), null, receipt)).resolves.toBe(false);
    expect(calls.map((c) => c[0])).toEqual(['dialog:save']);
  });
});

// The rendered document read back by poppler's pdftotext, where the machine has it.
let pdftotext = true;
try {
  execFileSync('pdftotext', ['-v'], { stdio: 'ignore' });
} catch {
  pdftotext = false;
}

describe.skipIf(!pdftotext)('rendered invoice', () => {
  it('reads back with its parties, VAT rows, receipt and amount in words, and a long invoice spans pages', async () => {
    const many = Array.from({ length: 80 }, (_, i) =>
      line({ denumire: `Serviciu ${i + 1}`, cantitate: 1, pret_unitar: 1, valoare_linie: 1, valoare_tva: 0.21 }),
    );
    const doc = buildInvoiceWithReceiptPdf(
      invoice({
        seria: 'FCT',
        numar: 12,
        data_emitere: '2025-01-31',
        total_fara_tva: 80,
        total_tva: 16.8,
        total: 96.8,
      }),
      many,
      company(),
      partner,
      { ...receipt, suma: 96.8 },
    );
    const dir = mkdtempSync(join(tmpdir(), 'quorvane-pdf-'));
    try {
      const file = join(dir, 'f.pdf');
      writeFileSync(file, await renderPdf(doc));
      const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
      expect(text).toMatch(/Seria FCT\s+Nr\. 12\s+din 31\.01\.2025/);
      expect(text).toMatch(/TOTAL DE PLATĂ:\s+96,80 RON/);
      expect(text).toMatch(/TVA 21%:\s+16,80/);
      expect(text).toContain('Serviciu 80');
      expect(text).toContain('Pagina 1 din 3');
      expect(text).toContain('Pagina 3 din 3');
      expect(text).toContain('(nouăzeci și șase de lei și 80 bani)');
      // The header row repeats on every page.
      expect(text.match(/Denumire produs\/serviciu/g)?.length).toBeGreaterThanOrEqual(2);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('keeps each unit name whole in its column ("Kilometru", not "Kilomet" and "ru")', async () => {
    const units = ['Kilometru', 'Bucată', 'Ora'];
    const lines = units.map((um, i) =>
      line({ denumire: `Transport ${i + 1}`, um, cantitate: 1, pret_unitar: 1, valoare_linie: 1, valoare_tva: 0.21 }),
    );
    const doc = buildInvoicePdf(invoice({ seria: 'FCT', numar: 3 }), lines, company(), partner);
    const dir = mkdtempSync(join(tmpdir(), 'quorvane-pdf-'));
    try {
      const file = join(dir, 'f.pdf');
      writeFileSync(file, await renderPdf(doc));
      const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
      for (const [i, um] of units.entries()) {
        expect(text).toMatch(new RegExp(`Transport ${i + 1}\\s+${um}\\s+1`));
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('never breaks a page inside the totals block or a signature, whatever room the lines leave', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'quorvane-pdf-'));
    try {
      for (let count = 24; count <= 40; count++) {
        const lines = Array.from({ length: count }, (_, i) =>
          line({ denumire: `Serviciu ${i + 1}`, ...(i % 2 ? {} : { cota_tva: '9', valoare_tva: 9 }) }),
        );
        const file = join(dir, `f${count}.pdf`);
        writeFileSync(file, await renderPdf(buildInvoicePdf(invoice(), lines, company(), partner)));
        const pages = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' }).split('\f');
        const page = (text: string) => pages.findIndex((p) => p.includes(text));
        expect([count, page('Baza impozabilă TVA 9%'), page('Întocmit de')]).toEqual([
          count,
          page('TOTAL DE PLATĂ'),
          page('Semnătură și ștampilă'),
        ]);
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }, 120000);

  it('keeps the receipt whole on one page, whatever room the invoice leaves for it', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'quorvane-pdf-'));
    try {
      // From a receipt that fits under the invoice to one that no longer does.
      for (let count = 14; count <= 26; count += 2) {
        const lines = Array.from({ length: count }, (_, i) => line({ denumire: `Serviciu ${i + 1}` }));
        const file = join(dir, `f${count}.pdf`);
        writeFileSync(file, await renderPdf(buildInvoiceWithReceiptPdf(invoice(), lines, company(), partner, receipt)));
        const pages = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' }).split('\f');
        const first = pages.findIndex((p) => p.includes('CHITANȚĂ'));
        const last = pages.findIndex((p) => p.includes('Generată:'));
        expect([count, first >= 0, last]).toEqual([count, true, first]);
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe.skipIf(!hasPdftotext)('cancelled invoice', () => {
  it('prints "ANULATĂ" with the day of the cancellation; a valid invoice prints no such mark', async () => {
    const base = invoice({ seria: 'FCT', numar: 7, data_emitere: '2025-01-02', total: 0 });
    const cancelled = await readBackPdf(
      buildInvoicePdf({ ...base, anulata: 1, data_anulare: '2025-01-05 10:20:30' }, [], company(), partner),
    );
    expect(cancelled).toContain('ANULATĂ la 05.01.2025');
    expect(cancelled).toMatch(/Seria FCT\s+Nr\. 7/);
    expect(await readBackPdf(buildInvoicePdf(base, [], company(), partner))).not.toContain('ANULAT');
  }, 60000);
});
