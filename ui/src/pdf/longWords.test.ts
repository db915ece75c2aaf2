import { describe, expect, it } from 'vitest';
import type { Partner, Proforma } from '../api/types';
import { company, invoice, receipt } from '../test/fixtures';
import { buildInvoicePdf, type PdfInvoiceLine } from './invoicePdf';
import { buildInvoiceWithReceiptPdf } from './invoiceWithReceiptPdf';
import type { PdfDocument } from './pdf';
import { buildProformaPdf } from './proformaPdf';
import { buildReceiptPdf } from './receiptPdf';
import { hasPdftotext, readBackPdf } from './testing';

// Names written as one word (codes, hyphens, underscores) are longer than any column they are printed in. Every
// block and column stays on the paper: such a word breaks inside its column, and reading the page back gives every
// party, header and amount, whole once the line breaks are taken out.

/** A word of `length` characters without a break opportunity, its tens marked so that a lost piece shows. */
function word(prefix: string, length: number): string {
  let out = prefix;
  while (out.length < length) out += out.length % 10 === 9 ? String((out.length + 1) / 10) : 'X';
  return out;
}

const plain = {
  issuer: 'Alfa Construct SRL',
  customer: 'Beta Trade SRL',
  address: 'Str. Lungă 5',
  line: 'Consultanță',
};

type Texts = typeof plain;

const cases: [string, Texts][] = [
  ['a customer named by one long word', { ...plain, customer: word('CLIENT', 100) }],
  ['a line name of one long word', { ...plain, line: word('ARTICOL', 90) }],
  ['an issuer named by one long word', { ...plain, issuer: word('EMITENT', 100) }],
  [
    'every text one long word',
    {
      issuer: word('EMITENT', 100),
      customer: word('CLIENT', 100),
      address: word('ADRESA', 80),
      line: word('ARTICOL', 90),
    },
  ],
];

const issuerOf = (t: Texts) =>
  company({ denumire: t.issuer, cui: 'RO12345678', adresa: `${t.address} Cluj`, telefon: '0264000000' });

const partnerOf = (t: Texts): Partner => ({
  id: 3,
  firma_id: 7,
  denumire: t.customer,
  cui: 'RO7654321',
  cod_tara: 'RO',
  adresa: t.address,
  localitate: 'Brașov',
  judet: 'Brașov',
  tara: 'Romania',
  cod_inregistrare: 'J08/1/2020',
  email: null,
  telefon: null,
  platitor_tva: true,
  created_at: null,
});

const linesOf = (t: Texts): PdfInvoiceLine[] => [
  {
    denumire: t.line,
    um: 'Kilometru',
    cantitate: 3,
    pret_unitar: 1234.56,
    valoare_linie: 3703.68,
    cota_tva: '21',
    valoare_tva: 777.77,
  },
  {
    denumire: 'Transport',
    um: 'BUC',
    cantitate: 1,
    pret_unitar: 10,
    valoare_linie: 10,
    cota_tva: '9',
    valoare_tva: 0.9,
  },
];

const totals = { total_fara_tva: 3713.68, total_tva: 778.67, total: 4492.35 };

const receiptOf = (t: Texts) =>
  receipt({ platitor: t.customer, cui_platitor: 'RO7654321', suma: 4492.35, factura_serie: 'FCT', factura_numar: 1 });

const proformaOf = (t: Texts): Proforma => ({
  id: 1,
  firma_id: 7,
  partener_id: 3,
  seria: 'PF',
  numar: 12,
  data_emitere: '2025-01-10',
  data_scadenta: null,
  moneda: 'RON',
  observatii: null,
  ...totals,
  factura_id: null,
  created_at: null,
  partener_denumire: t.customer,
  anulata: 0,
  data_anulare: null,
});

const invoiceOf = (t: Texts) => invoice({ partener_denumire: t.customer, ...totals });

/** What the invoice part of a document must print, whatever the texts. */
const invoiceTexts = (t: Texts, priceHeader: string, rateHeader: string) => [
  'FURNIZOR',
  t.issuer,
  'CUI: RO12345678',
  'BENEFICIAR',
  t.customer,
  'CUI: RO7654321',
  t.address,
  'Brașov, Brașov',
  ...['Nr.', 'Denumire produs/serviciu', 'U.M.', 'Cantitate', priceHeader, 'Valoare', rateHeader, 'Valoare TVA'],
  t.line,
  'Kilometru',
  ...['3,00', '1.234,56', '3.703,68', '21%', '777,77', '10,00', '9%', '0,90'],
  ...['Total fără TVA:', '3.713,68 RON', 'Total TVA:', '778,67 RON', 'TOTAL DE PLATĂ:', '4.492,35 RON'],
];

const receiptTexts = (t: Texts) => [
  'CHITANȚĂ',
  `Emitent: ${t.issuer}`,
  'CUI: RO12345678',
  `Adresa: ${t.address} Cluj`,
  `Am primit de la: ${t.customer}`,
  'CUI plătitor: RO7654321',
  'Suma: 4.492,35 RON',
  'Semnătură și ștampilă',
];

/** A document, how it is built and what it must print; `lines` when it prints invoice lines. */
type Documents = [string, (t: Texts) => PdfDocument, (t: Texts) => string[], { lines: boolean }][];

const documents: Documents = [
  [
    'invoice',
    (t) => buildInvoicePdf(invoiceOf(t), linesOf(t), issuerOf(t), partnerOf(t)),
    (t) => [...invoiceTexts(t, 'Preț unitar', 'Cotă TVA'), 'Beneficiar', 'Semnătură și ștampilă'],
    { lines: true },
  ],
  [
    'proforma',
    (t) =>
      buildProformaPdf(
        proformaOf(t),
        linesOf(t).map((l, i) => ({ ...l, id: i, proforma_id: 1, nr_linie: i + 1, um_ubl: 'KMT' })),
        issuerOf(t),
        partnerOf(t),
      ),
    (t) => invoiceTexts(t, 'Pret unitar', 'Cota TVA'),
    { lines: true },
  ],
  ['receipt', (t) => buildReceiptPdf(receiptOf(t), issuerOf(t)), receiptTexts, { lines: false }],
  [
    'invoice with receipt',
    (t) => buildInvoiceWithReceiptPdf(invoiceOf(t), linesOf(t), issuerOf(t), partnerOf(t), receiptOf(t)),
    (t) => [...invoiceTexts(t, 'Preț unitar', 'Cotă TVA'), ...receiptTexts(t)],
    { lines: true },
  ],
];

/** A case whose only long word is a line name, which a receipt does not print. */
const onlyTheLine = (t: Texts) => t.line !== plain.line && t.customer === plain.customer && t.issuer === plain.issuer;

const squash = (text: string) => text.replace(/\s+/g, '');

const occurrences = (haystack: string, needle: string) => haystack.split(needle).length - 1;

describe.skipIf(!hasPdftotext)('documents with long words', () => {
  const table = documents.flatMap(([name, build, expected, { lines }]) =>
    cases
      .filter(([, texts]) => lines || !onlyTheLine(texts))
      .map(([what, texts]) => [name, what, build, expected, texts] as const),
  );

  it.each(table)(
    'the %s for %s prints every party, header and amount',
    async (_doc, _what, build, expected, texts) => {
      const read = squash(await readBackPdf(build(texts), 'raw'));
      const missing = expected(texts).filter((text) => !read.includes(squash(text)));
      expect(missing).toEqual([]);
    },
    60000,
  );

  it('the receipt page keeps both copies whole, each with its signature line', async () => {
    const texts = cases.at(-1)![1];
    const read = squash(await readBackPdf(buildReceiptPdf(receiptOf(texts), issuerOf(texts)), 'raw'));
    for (const text of receiptTexts(texts)) expect([text, occurrences(read, squash(text))]).toEqual([text, 2]);
  }, 60000);
});
