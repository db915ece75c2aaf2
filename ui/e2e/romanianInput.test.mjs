// Numbers, dates and keys typed as a Romanian accountant types them, in the real window: each value stored as typed
// and read back; what does not read as a number is refused with the screen's message and nothing is stored.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, Key, Select, until } from 'selenium-webdriver';
import { command, EXE, pdfText, Profile, reload, startWithInvoicingCompany } from './app.mjs';
import { Screen, WAIT, byText, inside, literal } from './screen.mjs';

const lineField = (what, position) => By.css(`[aria-label="${what} linia ${position}"]`);

/** Waits for a message line of the proforma and receipt screens with exactly this text. */
const waitForMessage = (screen, text) =>
  screen.visible(By.xpath(`//*[@role='status' or @role='alert']/span[normalize-space(.)=${literal(text)}]`));

before(() => {
  assert.ok(existsSync(EXE), `no program at ${EXE}: build it first (or set QUORVANE_EXE)`);
});

describe('Romanian numbers, dates and keys', () => {
  const profile = new Profile();
  let fakes;
  let app;
  let screen;
  let firma;
  let invoiceId;

  before(async () => {
    ({ fakes, app, firma } = await startWithInvoicingCompany(profile, 'Gama Servicii SRL'));
    const { driver } = app;
    screen = new Screen(driver);
    for (const [create, setDefault, serie] of [
      ['create_serie_factura', 'set_serie_factura_implicita', 'RO'],
      ['create_serie_proforma', 'set_serie_proforma_implicita', 'PF'],
      ['create_serie_chitanta', 'set_serie_implicita', 'CH'],
    ]) {
      const made = await command(driver, create, { firmaId: firma.id, serie, numarStart: null });
      await command(driver, setDefault, { firmaId: firma.id, serieId: made.id });
    }
    await reload(driver);
    await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
  });

  after(async () => {
    await app?.stop();
    await fakes?.stop();
    profile.remove();
  });

  test('the page speaks Romanian whatever the machine locale', async () => {
    const language = await app.driver.executeScript('return navigator.language;');
    assert.match(language, /^ro/);
  });

  test('an article priced "1.250,50" is stored as 1250.5 and listed with a decimal comma; "12,5 lei" is refused', async () => {
    const { driver } = app;
    await screen.go('/articole');
    await screen.click(byText('button', '+ Adaugă articol'));
    await screen.type(By.id('articol-denumire'), 'Consultanță');
    await screen.type(By.id('articol-pret'), '12,5 lei');
    await screen.click(byText('button', 'Adaugă'));
    await screen.waitForText('„Preț unitar”: „12,5 lei” nu este un număr. Scrieți de exemplu 1.250,50.');
    assert.deepEqual(await command(driver, 'list_articole', { firmaId: firma.id }), []);
    await screen.type(By.id('articol-pret'), '1.250,50');
    await screen.click(byText('button', 'Adaugă'));
    await screen.waitForText('Articol adăugat cu succes.');
    const [stored] = await command(driver, 'list_articole', { firmaId: firma.id });
    assert.equal(stored.pret, 1250.5);
    await screen.waitForText('1.250,50', 'td');
  });

  test('a VAT rate of "11,5" is stored as 11.5 %', async () => {
    const { driver } = app;
    await screen.go('/setari');
    await screen.type(By.id('cota-cod'), 'R11');
    await screen.type(By.id('cota-denumire'), 'Redusă');
    await screen.type(By.id('cota-procent'), '11,5');
    await screen.click(By.xpath(`//section[@aria-labelledby='settings-cote']//button[normalize-space(.)='Adaugă']`));
    await driver.wait(async () => {
      const rates = await command(driver, 'list_cote_tva', { firmaId: firma.id });
      return rates.find((r) => r.cod === 'R11')?.procent === 11.5;
    }, WAIT);
    assert.equal(await screen.value(By.id('cota-procent')), '');
    await screen.waitForText('11,5%', 'td');
  });

  test('an invoice: Enter in the client search saves nothing, "2,5" × "99,99" and 1,005 stored as typed, a date typed dd.mm.yyyy', async () => {
    const { driver } = app;
    await screen.go('/factura/noua');
    await driver.wait(async () => (await screen.value(By.id('factura-numar'))) === '1', WAIT);
    const search = await screen.type(By.id('factura-client'), 'Beta');
    await screen.visible(By.css('ul[role="listbox"] li'));
    await search.sendKeys(Key.ENTER);
    await screen.type(lineField('Denumire', 1), 'Servicii');
    await screen.type(lineField('Cantitate', 1), '2,5');
    await screen.type(lineField('Preț unitar', 1), '99,99');
    const client = await screen.find(By.id('factura-client'));
    await client.click();
    await client.sendKeys(Key.ENTER);
    await screen.click(byText('button', 'Creează factura'));
    await screen.waitForText('Clientul „Beta” nu a fost ales din listă. Alegeți clientul din lista de sugestii.');
    assert.deepEqual(await command(driver, 'list_invoices', { firmaId: firma.id }).then((l) => l.rows ?? l), []);

    await client.click();
    await client.sendKeys(Key.ARROW_DOWN, Key.ARROW_DOWN, Key.ENTER);
    assert.equal(await screen.value(By.id('factura-client')), 'Beta Trade SRL');
    await screen.click(byText('button', '+ Adaugă linie'));
    await screen.type(lineField('Denumire', 2), 'Rotunjire');
    await screen.type(lineField('Preț unitar', 2), '1,005');
    await screen.type(By.id('factura-data-emitere'), '15.12.2026');
    await screen.click(byText('button', 'Creează factura'));
    await driver.wait(async () => /\/factura\/\d+$/.test(await driver.getCurrentUrl()), WAIT);
    const id = Number(/\/factura\/(\d+)$/.exec(await driver.getCurrentUrl())[1]);
    invoiceId = id;
    const { invoice, lines } = await command(driver, 'get_invoice', { id });
    assert.equal(invoice.data_emitere, '2026-12-15');
    assert.equal(invoice.partener_id !== null, true);
    assert.deepEqual(
      lines.map((l) => [l.cantitate, l.pret_unitar, l.valoare_linie]),
      [
        [2.5, 99.99, 249.98],
        [1, 1.005, 1.01],
      ],
    );
  });

  test('the printed invoice shows the line of 1,005 as 1,01', async () => {
    assert.ok(invoiceId, 'needs the invoice of the test before');
    await screen.go(`/factura/${invoiceId}`);
    await screen.waitForText('Factură RO1', 'h1');
    const folder = join(profile.dir, 'pdf');
    mkdirSync(folder);
    const file = join(folder, 'factura RO1.pdf');
    profile.scriptDialogs([{ op: 'dialog:save', answer: file }]);
    await screen.click(byText('button', 'Descarcă PDF'));
    await app.driver.wait(async () => existsSync(file), WAIT, 'the saved PDF');
    await new Promise((ok) => setTimeout(ok, 300));
    const text = pdfText(file);
    // Number, name, unit, quantity, unit price, value, VAT rate, VAT.
    assert.match(text, /2\s+Rotunjire\s+Bucată\s+1,00\s+1,01\s+1,01\s+21%\s+0,21\n/);
    assert.match(text, /Total fără TVA:\s+250,99 RON/);
  });

  test('a proforma: "12,5 lei" refused and nothing stored, then "2,5" × "99,99" stored as typed; a used invoice number refused in Romanian', async () => {
    const { driver } = app;
    await screen.navigate('Facturare', 'Proforme');
    await screen.waitForText('Facturi proforme', 'h1');
    await screen.click(byText('button', '+ Proformă nouă'));
    await screen.type(By.id('proforma-client'), 'Beta');
    await screen.click(By.xpath(`//ul[@role='listbox']/li[.//span[normalize-space(.)='Beta Trade SRL']]`));
    await new Select(await screen.visible(By.id('proforma-serie'))).selectByVisibleText('PF (implicită)');
    await driver.wait(async () => (await screen.value(By.id('proforma-numar'))) === '1', WAIT, 'the first number');
    await screen.type(lineField('Denumire', 1), 'Servicii');
    await screen.type(lineField('Cantitate', 1), '2,5');
    await screen.type(lineField('Preț unitar', 1), '12,5 lei');
    await screen.click(byText('button', 'Salvează proforma'));
    await waitForMessage(screen, '„Preț unitar linia 1”: „12,5 lei” nu este un număr. Scrieți de exemplu 1.250,50.');
    assert.deepEqual(await command(driver, 'list_proforme', { firmaId: firma.id }), []);

    await screen.type(lineField('Preț unitar', 1), '99,99');
    await screen.click(byText('button', 'Salvează proforma'));
    await waitForMessage(screen, 'Proforma PF1 a fost creată cu succes.');
    const [stored] = await command(driver, 'list_proforme', { firmaId: firma.id });
    const { proforma, lines } = await command(driver, 'get_proforma', { id: stored.id });
    assert.equal(proforma.partener_id !== null, true);
    assert.deepEqual(
      lines.map((l) => [l.cantitate, l.pret_unitar, l.valoare_linie]),
      [[2.5, 99.99, 249.98]],
    );

    // Turned into an invoice under a number the series already used: the screen says so, and no invoice is made.
    await screen.click(inside('button', 'Creare factură'), await screen.visible(By.css('tr[data-proforma="PF1"]')));
    const panel = await screen.visible(By.css('[data-testid="conversion-panel"]'));
    await driver.wait(async () => (await screen.value(By.id('conversie-numar'))) === '2', WAIT, 'the next number');
    await screen.type(By.id('conversie-numar'), '1');
    profile.scriptDialogs([{ op: 'dialog:ask', answer: true }]);
    await screen.click(inside('button', 'Creează factura'), panel);
    await waitForMessage(
      screen,
      'Eroare la creare factură: Seria RO cu numărul 1 este deja folosită de o altă factură. Alegeți alt număr.',
    );
    const invoices = await command(driver, 'list_invoices', { firmaId: firma.id });
    assert.equal((invoices.rows ?? invoices).length, 1);
  });

  test('a receipt of "12,5" allocated by hand as "10,5": a bad allocation refused, then the amount follows the allocation', async () => {
    const { driver } = app;
    await screen.navigate('Facturare', 'Încasări');
    await screen.waitForText('Încasări', 'h1');
    await screen.click(byText('button', '+ Înregistrare încasare'));
    await screen.type(By.id('incasare-platitor'), 'Beta Trade SRL');
    await screen.type(By.id('incasare-suma'), '12,5');
    const allocation = By.css('input[aria-label="Sumă alocată RO-1"]');
    await driver.wait(async () => (await screen.value(allocation)) === '12,50', WAIT, 'the amount spread');

    await screen.type(allocation, '10,5 lei');
    await screen.click(byText('button', 'Emite'));
    await waitForMessage(screen, '„Sumă alocată RO-1”: „10,5 lei” nu este un număr. Scrieți de exemplu 1.250,50.');
    assert.deepEqual(await command(driver, 'list_chitante', { firmaId: firma.id }), []);

    // A hand allocation makes the payment's amount the sum allocated: what is stored is what the form then shows.
    await screen.type(allocation, '10,5');
    await driver.wait(
      async () => (await screen.value(By.id('incasare-suma'))) === '10,50',
      WAIT,
      'the amount followed',
    );
    await screen.click(byText('button', 'Emite'));
    await waitForMessage(screen, 'Încasare înregistrată cu succes.');
    const [receipt] = await command(driver, 'list_chitante', { firmaId: firma.id });
    assert.equal(receipt.suma, 10.5);
    const allocations = await command(driver, 'get_incasari_factura', { chitantaId: receipt.id });
    assert.deepEqual(
      allocations.map((a) => [a.factura_id, a.suma_alocata]),
      [[invoiceId, 10.5]],
    );
  });

  test('a name stored decomposed ("S" + U+0326) is found by "stefan", and a search typed decomposed finds a composed one', async () => {
    const { driver } = app;
    const decomposed = 'S\u0326tefan Decompus SRL';
    for (const denumire of [decomposed, 'Ștefănescu Compus SRL']) {
      await command(driver, 'create_partner', { data: { firma_id: firma.id, denumire } });
    }
    await screen.go('/clienti');
    // The field is looked up once the clients screen stands: the screen left had one of its own.
    await screen.waitForText('Clienți', 'h1');
    const rows = () =>
      driver.executeScript(
        `return [...document.querySelectorAll('tr[data-client]')].map((r) => r.dataset.client).sort()`,
      );
    for (const typed of ['stefan', 'S\u0326TEFAN']) {
      await screen.type(By.css('input[aria-label="Caută"]'), typed);
      let last;
      await driver
        .wait(async () => {
          last = await rows();
          return last.length === 2 && last[0] === decomposed && last[1] === 'Ștefănescu Compus SRL';
        }, WAIT)
        .catch(() => {
          throw new Error(`typed ${JSON.stringify(typed)}, rows ${JSON.stringify(last)}`);
        });
    }
  });
});
