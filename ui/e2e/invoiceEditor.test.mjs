// The invoice editor and detail screens end to end: the real program on a fresh data folder, its e-invoices validated
// by the fake tax-authority service on this computer, its PDFs read back with pdftotext.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { By, Key, Select, until } from 'selenium-webdriver';
import { EXE, ipc, pdfText, Profile, reload, startApp, startWithInvoicingCompany } from './app.mjs';
import { startFakeServices } from './fakeServices.mjs';
import { command, EditorScreen } from './invoiceScreen.mjs';
import { WAIT, byText } from './screen.mjs';

// The offline e-invoice checks beside the repository (../shared), unless given elsewhere.
const VALIDATE_UBL =
  process.env.VALIDATE_UBL ?? resolve(dirname(fileURLToPath(import.meta.url)), '../../../shared/judges/validate-ubl');

before(() => {
  assert.ok(existsSync(EXE), `no program at ${EXE}: build it first (or set QUORVANE_EXE)`);
});

describe('writing, printing and collecting an invoice', () => {
  const profile = new Profile();
  let fakes;
  let app;
  let screen;
  let firma;
  let invoiceId;

  before(async () => {
    ({ fakes, app, firma } = await startWithInvoicingCompany(profile, 'Alfa Consult SRL'));
    const { driver } = app;
    screen = new EditorScreen(driver);
    await command(driver, 'create_articol', {
      data: { firma_id: firma.id, cod: 'CONS', denumire: 'Consultanță IT', um: 'Oră', pret: 150, cota_tva: 21 },
    });
    const units = await command(driver, 'list_unitati_masura', {});
    if (!units.some((u) => u.cod === 'KGM')) {
      await command(driver, 'create_unitate_masura', { data: { cod: 'KGM', denumire: 'Kilogram' } });
    }
    const fct = await command(driver, 'create_serie_factura', { firmaId: firma.id, serie: 'FCT', numarStart: null });
    await command(driver, 'set_serie_factura_implicita', { firmaId: firma.id, serieId: fct.id });
    const ch = await command(driver, 'create_serie_chitanta', { firmaId: firma.id, serie: 'CH', numarStart: null });
    await command(driver, 'set_serie_implicita', { firmaId: firma.id, serieId: ch.id });
    // The interface reads the active company when it loads.
    await reload(driver);
    await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
  });

  after(async () => {
    await app?.stop();
    await fakes?.stop();
    profile.remove();
  });

  test('an invoice of three lines at two VAT rates, from an article and a unit suggestion, lands on its detail', async () => {
    const { driver } = app;
    await screen.go('/factura/noua');
    await screen.heading('Factura noua');
    // The default series and its first number.
    // The form is drawn again once the series arrive: the drop-down is looked up afresh on every try.
    await driver.wait(async () => {
      try {
        const series = await screen.visible(By.id('factura-seria'));
        return (await (await new Select(series).getFirstSelectedOption()).getText()) === 'FCT (implicită)';
      } catch (error) {
        if (error.name === 'StaleElementReferenceError') return false;
        throw error;
      }
    }, WAIT);
    assert.equal(await (await screen.visible(By.id('factura-numar'))).getAttribute('value'), '1');

    await screen.type(By.id('factura-client'), 'beta');
    await screen.pickSuggestion('Beta Trade SRL');
    await screen.visible(byText('p', 'Client selectat: Beta Trade SRL'));

    // Line 1 from the article: name, unit, price and VAT code come with it.
    await screen.type(screen.lineField('Denumire', 1), 'cons');
    await screen.pickSuggestion('[CONS]');
    assert.equal(await (await screen.visible(screen.lineField('Denumire', 1))).getAttribute('value'), 'Consultanță IT');
    assert.equal(await (await screen.visible(screen.lineField('UM', 1))).getAttribute('value'), 'Oră');
    assert.equal(await (await screen.visible(screen.lineField('Preț unitar', 1))).getAttribute('value'), '150,00');
    await screen.type(screen.lineField('Cantitate', 1), '10');

    // Line 2 typed by hand, its unit from the suggestions.
    await screen.click(byText('button', '+ Adaugă linie'));
    await screen.type(screen.lineField('Denumire', 2), 'Carte tehnică');
    await screen.type(screen.lineField('UM', 2), 'kilo');
    await screen.pickSuggestion('Kilogram');
    await screen.type(screen.lineField('Cantitate', 2), '2');
    await screen.type(screen.lineField('Preț unitar', 2), '45.50');
    await new Select(await screen.visible(screen.lineField('Cotă TVA', 2))).selectByValue('9');

    await screen.click(byText('button', '+ Adaugă linie'));
    await screen.type(screen.lineField('Denumire', 3), 'Abonament');
    await screen.type(screen.lineField('Preț unitar', 3), '99.99');

    const totals = '[data-testid="invoice-totals"]';
    await driver.wait(async () => (await screen.tableRows(totals)).includes('Total de plată | 2.035,18 RON'), WAIT);
    assert.deepEqual(await screen.tableRows(totals), [
      'Cota TVA | Bază impozabilă | TVA',
      'TVA 9% | 91,00 RON | 8,19 RON',
      'TVA 21% | 1.599,99 RON | 336,00 RON',
      'Total | 1.690,99 RON | 344,19 RON',
      'Total de plată | 2.035,18 RON',
    ]);

    await screen.click(byText('button', 'Creează factura'));
    invoiceId = await screen.invoiceIdFromUrl();
    await screen.heading('Factură FCT1');
    await screen.waitForCardValue('Subtotal', '1.690,99 RON');
    assert.equal(await screen.cardValue('TVA 9%'), '8,19 RON');
    assert.equal(await screen.cardValue('TVA 21%'), '336,00 RON');
    assert.equal(await screen.cardValue('Total'), '2.035,18 RON');
    assert.equal(await screen.cardValue('XML'), 'Generat');
    assert.equal(await screen.cardValue('Client'), 'Beta Trade SRL');

    const { invoice, lines } = await command(driver, 'get_invoice', { id: invoiceId });
    assert.equal(invoice.total, 2035.18);
    assert.deepEqual(
      lines.map((l) => [l.denumire, l.um, l.um_ubl, l.cantitate, l.pret_unitar, l.cota_tva]),
      [
        ['Consultanță IT', 'Oră', 'H87', 10, 150, '21'],
        ['Carte tehnică', 'Kilogram', 'KGM', 2, 45.5, '9'],
        ['Abonament', 'Bucată', 'H87', 1, 99.99, '21'],
      ],
    );
    assert.ok(invoice.xml_path, 'the XML path is stored');
  });

  // Without the checker the test is reported skipped, never passed.
  test(
    'its e-invoice passes the offline UBL check',
    { skip: existsSync(VALIDATE_UBL) ? false : `the offline UBL checker is absent (${VALIDATE_UBL})` },
    async () => {
      assert.ok(invoiceId, 'needs the invoice of the first test');
      const { invoice } = await command(app.driver, 'get_invoice', { id: invoiceId });
      const xml = invoice.xml_path.replace(/\\/g, '/');
      execFileSync(VALIDATE_UBL, [dirname(xml)], { encoding: 'utf8' });
    },
  );

  test('its PDF saves through the save dialog (".pdf" added to the typed name) and reads back', async () => {
    assert.ok(invoiceId, 'needs the invoice of the first test');
    const folder = join(profile.dir, 'pdf');
    mkdirSync(folder);
    profile.scriptDialogs([{ op: 'dialog:save', answer: join(folder, 'factura FCT1') }]);
    await screen.click(byText('button', 'Descarcă PDF'));
    const file = join(folder, 'factura FCT1.pdf');
    await app.driver.wait(async () => existsSync(file), WAIT, 'the saved PDF');
    const text = pdfText(file);
    assert.match(text, /Seria FCT\s+Nr\. 1\s+din/);
    assert.match(text, /BENEFICIAR/);
    assert.match(text, /Beta Trade SRL/);
    assert.match(text, /Baza impozabilă TVA 9%:\s+91,00/);
    assert.match(text, /TVA 9%:\s+8,19/);
    assert.match(text, /Baza impozabilă TVA 21%:\s+1\.599,99/);
    assert.match(text, /TVA 21%:\s+336,00/);
    assert.match(text, /TOTAL DE PLATĂ:\s+2\.035,18 RON/);
  });

  test('a receipt issued on the detail shows as collected and lowers the remainder without leaving the screen', async () => {
    const { driver } = app;
    assert.ok(invoiceId, 'needs the invoice of the first test');
    await screen.waitForCardValue('Încasat', '0,00 RON');
    assert.equal(await screen.cardValue('Rest de plată'), '2.035,18 RON');
    await screen.click(byText('button', 'Emite chitanță'));
    const amount = await screen.visible(By.id('chitanta-suma'));
    assert.equal(await amount.getAttribute('value'), '2035,18');
    await screen.type(By.id('chitanta-suma'), '1000');
    await screen.click(By.xpath("//form[@aria-label='Emitere chitanță']//button[normalize-space(.)='Emite chitanță']"));
    await screen.waitForMessage('Chitanță emisă cu succes.');
    await screen.waitForCardValue('Încasat', '1.000,00 RON');
    assert.equal(await screen.cardValue('Rest de plată'), '1.035,18 RON');
    assert.match(await driver.getCurrentUrl(), new RegExp(`/factura/${invoiceId}$`));
    await screen.visible(By.xpath("//table[@data-testid='invoice-receipts']//td[normalize-space(.)='CH1']"));

    // The combined document opened after the receipt; its "Descarcă" saves that document, the receipt included.
    await screen.visible(By.css('iframe[title="PDF Preview"]'));
    const folder = join(profile.dir, 'combined');
    mkdirSync(folder);
    profile.scriptDialogs([{ op: 'dialog:save', answer: join(folder, 'cu chitanta.pdf') }]);
    await screen.click(By.xpath("//div[@role='dialog']//button[normalize-space(.)='Descarcă']"));
    const file = join(folder, 'cu chitanta.pdf');
    await driver.wait(async () => existsSync(file), WAIT, 'the saved combined PDF');
    const text = pdfText(file);
    assert.match(text, /TOTAL DE PLATĂ:\s+2\.035,18 RON/);
    assert.match(text, /CHITANȚĂ/);
    assert.match(text, /Serie CH\s+Nr\. 1/);
    assert.match(text, /1\.000,00 RON\s+\(o mie de lei\)/);
    await screen.click(By.css('button[aria-label="Închide"]'));
  });

  test('cancelling asks the reason in the page and shows the cancelled state at once', async () => {
    const { driver } = app;
    await screen.click(byText('button', 'Anulare'));
    const dialog = await screen.visible(By.css('[role="dialog"]'));
    await dialog.findElement(By.css('input')).sendKeys('Client greșit');
    await dialog.findElement(By.css('button[type="submit"]')).click();
    await screen.waitForMessage('Factura a fost anulată.');
    await screen.visible(By.xpath("//*[@data-testid='invoice-state']/span[normalize-space(.)='Anulată']"));
    assert.equal(await screen.cardValue('Motiv anulare'), 'Client greșit');
    assert.equal((await driver.findElements(byText('button', 'Anulare'))).length, 0);
    assert.equal((await command(driver, 'get_invoice', { id: invoiceId })).invoice.anulata, 1);
  });

  test('Enter in the fields never issues the invoice, and one without a client is refused before anything is stored', async () => {
    const { driver } = app;
    const stored = async () => (await command(driver, 'list_invoices', { firmaId: firma.id })).length;
    const before = await stored();
    await screen.go('/factura/noua');
    await screen.heading('Factura noua');
    await driver.wait(async () => (await screen.value(By.id('factura-numar'))) === '2', WAIT, 'the next number');

    // A line from the article, its quantity typed and confirmed with Enter, as one does in a spreadsheet.
    await screen.type(screen.lineField('Denumire', 1), 'cons');
    await screen.pickSuggestion('[CONS]');
    await (await screen.type(screen.lineField('Cantitate', 1), '3')).sendKeys(Key.ENTER);
    await (await screen.visible(By.id('factura-numar'))).sendKeys(Key.ENTER);
    await (await screen.visible(By.id('factura-data-emitere'))).sendKeys(Key.ENTER);
    await new Promise((ok) => setTimeout(ok, 500));
    assert.equal(new URL(await driver.getCurrentUrl()).pathname, '/factura/noua');
    assert.equal(await stored(), before, 'Enter stored no invoice');
    assert.deepEqual(await driver.findElements(By.css('main [role="alert"]')), [], 'nor tried to');
    assert.equal(await screen.value(screen.lineField('Cantitate', 1)), '3');

    // The button, without a client: said on the screen, nothing stored, the number still free.
    await screen.click(byText('button', 'Creează factura'));
    const alert = await screen.visible(By.css('main [role="alert"]'));
    assert.equal(await alert.getText(), 'O factură nu poate fi emisă fără client. Alegeți clientul facturii.');
    assert.equal(await stored(), before);
    assert.equal(new URL(await driver.getCurrentUrl()).pathname, '/factura/noua');

    // The core says the same to any other caller.
    const refused = await ipc(driver, 'invoke', 'create_invoice', {
      data: {
        firma_id: firma.id,
        seria: 'FCT',
        numar: 2,
        data_emitere: '2026-12-01',
        linii: [{ denumire: 'Consultanță IT', cantitate: 3, pret_unitar: 150, cota_tva: '21' }],
      },
    });
    assert.deepEqual(refused, {
      ok: false,
      error: 'O factură nu poate fi emisă fără client. Alegeți clientul facturii.',
    });
    assert.equal(await stored(), before);

    // With the client picked, the button issues it under the number that was kept free.
    await screen.type(By.id('factura-client'), 'beta');
    await screen.pickSuggestion('Beta Trade SRL');
    await screen.click(byText('button', 'Creează factura'));
    const id = await screen.invoiceIdFromUrl();
    await screen.heading('Factură FCT2');
    const { invoice } = await command(driver, 'get_invoice', { id });
    assert.equal(invoice.total, 544.5);
    assert.equal(await stored(), before + 1);
  });
});

describe('an invoice that receipts pay', () => {
  const profile = new Profile();
  let fakes;
  let app;
  let screen;
  let firma;
  let partner;

  before(async () => {
    ({ fakes, app, firma, partner } = await startWithInvoicingCompany(profile, 'Gama Plăți SRL'));
    screen = new EditorScreen(app.driver);
  });

  after(async () => {
    await app?.stop();
    await fakes?.stop();
    profile.remove();
  });

  test('keeps the currency its receipt paid in: the editor says which receipt, and nothing changes', async () => {
    const { driver } = app;
    const invoice = await command(driver, 'create_invoice', {
      data: {
        firma_id: firma.id,
        partener_id: partner.id,
        seria: 'FCT',
        numar: 1,
        data_emitere: '2026-12-01',
        linii: [{ denumire: 'Servicii', cantitate: 1, pret_unitar: 100, cota_tva: '21' }],
      },
    });
    const serie = await command(driver, 'create_serie_chitanta', { firmaId: firma.id, serie: 'CH', numarStart: 1 });
    const paid = await command(driver, 'create_chitanta', {
      data: {
        firma_id: firma.id,
        factura_id: invoice.id,
        serie_id: serie.id,
        data_emitere: '2026-12-02',
        platitor: 'Beta Trade SRL',
        suma: 121,
        moneda: 'RON',
        alocari: [{ factura_id: invoice.id, suma_alocata: 121 }],
      },
    });
    const refusal = `Moneda facturii nu poate fi schimbată în EUR: chitanța ${paid.serie}-${paid.numar} o plătește în RON.`;

    await reload(driver);
    await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
    await screen.go(`/factura/${invoice.id}/editare`);
    await screen.heading('Editare factura');
    await driver.wait(async () => (await screen.value(By.id('factura-numar'))) === '1', WAIT, 'the stored invoice');
    await new Select(await screen.visible(By.id('factura-moneda'))).selectByValue('EUR');
    await screen.click(byText('button', 'Salvează modificările'));
    const alert = await screen.visible(By.css('main [role="alert"]'));
    await driver.wait(async () => (await alert.getText()) === refusal, WAIT, 'the refusal in the editor');
    assert.match(new URL(await driver.getCurrentUrl()).pathname, /\/editare$/);

    // Any other caller hears the same; the invoice stays in its currency and paid.
    const direct = await ipc(driver, 'invoke', 'update_invoice', { id: invoice.id, data: { moneda: 'EUR' } });
    assert.deepEqual(direct, { ok: false, error: refusal });
    const { invoice: kept } = await command(driver, 'get_invoice', { id: invoice.id });
    assert.equal(kept.moneda, 'RON');
    assert.equal(kept.suma_incasata, 121);
  });
});

describe('a company that is not a VAT payer', () => {
  const profile = new Profile();
  let fakes;
  let app;
  let screen;
  let firma;

  before(async () => {
    fakes = await startFakeServices({ pendingPolls: 1 });
    Object.assign(process.env, fakes.env);
    app = await startApp(profile);
    const { driver } = app;
    await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
    screen = new EditorScreen(driver);
    // No IBAN: a bank transfer cannot be written as an e-invoice, which makes the XML step fail after the store.
    firma = await command(driver, 'create_company', {
      data: {
        denumire: 'Gamma Servicii PFA',
        cui: '30615466',
        localitate: 'Cluj-Napoca',
        judet: 'Cluj',
        tip_tva: 'fara_tva',
      },
    });
    await command(driver, 'select_company', { id: firma.id });
    await command(driver, 'create_serie_factura', { firmaId: firma.id, serie: 'GS', numarStart: 100 });
    await command(driver, 'create_partner', {
      data: { firma_id: firma.id, denumire: 'Delta Impex SRL', cui: '16341004', localitate: 'Brașov', judet: 'Brașov' },
    });
    await reload(driver);
    await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
  });

  after(async () => {
    await app?.stop();
    await fakes?.stop();
    profile.remove();
  });

  test('shows no VAT, stores every line at "0"; a failed XML step turns the editor to the stored invoice', async () => {
    const { driver } = app;
    await screen.go('/factura/noua');
    await screen.heading('Factura noua');
    assert.equal(await (await screen.visible(By.id('factura-numar'))).getAttribute('value'), '100');
    assert.equal((await driver.findElements(byText('th', 'Cotă TVA'))).length, 0);
    assert.equal((await driver.findElements(byText('th', 'TVA'))).length, 0);

    await screen.type(By.id('factura-client'), 'delta');
    await screen.pickSuggestion('Delta Impex SRL');
    await screen.type(screen.lineField('Denumire', 1), 'Reparație');
    await screen.type(screen.lineField('Preț unitar', 1), '250');
    await screen.type(By.id('factura-observatii'), 'Garanție 6 luni');
    await screen.type(By.id('factura-data-scadenta'), '31.12.2026');
    assert.deepEqual(await screen.tableRows('[data-testid="invoice-totals"]'), ['Total de plată | 250,00 RON']);
    await screen.click(byText('button', 'Creează factura'));

    const alert = await screen.visible(By.css('[role="alert"]'));
    await driver.wait(
      async () => (await alert.getText()).startsWith('Factură salvată, dar generarea XML a eșuat: '),
      WAIT,
    );
    const [created] = await command(driver, 'list_invoices', { firmaId: firma.id });
    assert.equal((await command(driver, 'get_invoice', { id: created.id })).invoice.data_scadenta, '2026-12-31');
    // The stored invoice is now the one edited: a second submit must not create another. The payment mode is the
    // first change after the save, so the form is clean when it is chosen: the choice must take all the same.
    await screen.heading('Editare factura');
    await new Select(await screen.visible(By.id('factura-mod-plata'))).selectByValue('numerar');
    await driver.wait(
      async () =>
        (await driver.findElements(By.xpath("//p[starts-with(., 'Firma nu are IBAN configurat')]"))).length === 0,
      WAIT,
      'the IBAN hint gone with the cash payment',
    );
    // The due date and the notes are emptied: the change must reach the core.
    await screen.type(By.id('factura-observatii'), '');
    await screen.type(By.id('factura-data-scadenta'), '');
    await screen.click(byText('button', 'Salvează modificările'));
    const id = await screen.invoiceIdFromUrl();
    await screen.heading('Factură GS100');

    const invoices = await command(driver, 'list_invoices', { firmaId: firma.id });
    assert.equal(invoices.length, 1, 'one invoice, updated, not a second one');
    const { invoice, lines } = await command(driver, 'get_invoice', { id });
    assert.deepEqual(
      lines.map((l) => l.cota_tva),
      ['0'],
    );
    assert.equal(invoice.total_tva, 0);
    assert.equal(invoice.total, 250);
    assert.equal(invoice.mod_plata, 'numerar');
    assert.ok(!invoice.data_scadenta, `the emptied due date is stored as none, not ${invoice.data_scadenta}`);
    assert.ok(!invoice.observatii, `the emptied notes are stored as none, not ${invoice.observatii}`);

    // The detail: no VAT rows or columns, the due date reads "-".
    await screen.waitForCardValue('Total', '250,00 RON');
    assert.equal(await screen.cardValue('Data scadenței'), '-');
    assert.equal((await driver.findElements(byText('dt', 'Subtotal'))).length, 0);
    assert.equal((await driver.findElements(byText('th', 'TVA linie'))).length, 0);
    assert.equal(await screen.cardValue('XML'), 'Generat');
  });
});
