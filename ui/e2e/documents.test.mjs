// The proforma and receipt screens end to end: a proforma issued, printed and turned into an invoice; a cash payment
// spread over one customer's unpaid invoices, cancelled through the in-page dialog and reactivated; the receipt and
// the invoice-with-receipt documents saved and read back with pdftotext.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, Select, until } from 'selenium-webdriver';
import { EXE, ipc, Profile, reload, startApp } from './app.mjs';
import { Screen, WAIT, byText, inside, literal } from './screen.mjs';

/** The text of a PDF as pdftotext reads it, with the page layout kept. */
function pdfText(path) {
  return execFileSync('pdftotext', ['-layout', path, '-'], { encoding: 'utf8' });
}

/** Counts the non-overlapping occurrences of a text. */
const occurrences = (text, needle) => text.split(needle).length - 1;

async function command(driver, name, args) {
  const answer = await ipc(driver, 'invoke', name, args);
  assert.ok(answer.ok, `${name} failed: ${answer.error}`);
  return answer.value;
}

/** The proforma and receipt screens' message lines. */
/** Where the page models script the answers of the program's native dialogs. */
let dialogAnswers;

class DocumentScreen extends Screen {
  /** Waits for a message line with exactly this text. */
  waitForMessage(text) {
    return this.visible(By.xpath(`//*[@role='status' or @role='alert']/span[normalize-space(.)=${literal(text)}]`));
  }
}

class ProformasScreen extends DocumentScreen {
  async open() {
    await this.navigate('Facturare', 'Proforme');
    await this.waitForText('Facturi proforme', 'h1');
  }
  row(label) {
    return By.css(`tr[data-proforma="${label}"]`);
  }
  async rowButton(label, text) {
    const row = await this.visible(this.row(label));
    return row.findElements(inside('button', text));
  }
}

class ReceiptsScreen extends DocumentScreen {
  async open() {
    await this.navigate('Facturare', 'Încasări');
    await this.waitForText('Încasări', 'h1');
  }
  row(label) {
    return By.css(`tr[data-receipt="${label}"]`);
  }
  async menuAction(label, action) {
    const row = await this.visible(this.row(label));
    await this.click(By.css('button[title="Mai multe acțiuni"]'), row);
    await this.click(By.xpath(`//*[@role='menu']//button[normalize-space(.)=${literal(action)}]`));
  }
  /** The allocation table's rows as shown: each invoice's label, customer and remainder, columns read by header. */
  async allocationShown() {
    await this.visible(By.css('[data-testid="allocation-table"]'));
    // Read in one step inside the page: the table is drawn again as the unpaid list and the payer's filter arrive, and
    // elements found one call earlier may be gone by the next.
    const { headers, rows } = await this.driver.executeScript(`
      const table = document.querySelector('[data-testid="allocation-table"]');
      if (!table) return { headers: [], rows: [] };
      return {
        headers: [...table.querySelectorAll('thead th')].map((th) => th.innerText.trim()),
        rows: [...table.querySelectorAll('tbody tr')].map((tr) => ({
          invoice: tr.getAttribute('data-invoice'),
          cells: [...tr.querySelectorAll('td')].map((td) => td.innerText.trim()),
        })),
      };`);
    const column = (title) => {
      const index = headers.findIndex((h) => h.toLowerCase() === title.toLowerCase());
      assert.ok(index >= 0, `the allocation table has no column ${title}: ${headers}`);
      return index;
    };
    const [client, rest] = [column('Client'), column('Rest de plată')];
    return rows.map((row) => ({
      invoice: row.invoice,
      client: row.cells[client],
      rest: row.cells[rest].replace(/\s+/g, ' '),
    }));
  }
  /** The allocated amount field of one invoice's row. */
  allocated(label) {
    return this.value(By.css(`[data-testid="allocation-table"] input[aria-label="Sumă alocată ${label}"]`));
  }
  /** The payer's unpaid invoices and their remainders as a new payment's table shows them; the form closes again. */
  async unpaidShown(payer) {
    await this.click(byText('button', '+ Înregistrare încasare'));
    await this.type(this.byId('incasare-platitor'), payer);
    // The rows settle once the unpaid list has arrived and the payer's filter applies: two equal reads in a row.
    let shown = null;
    await this.driver.wait(async () => {
      const read = JSON.stringify((await this.allocationShown()).map((r) => [r.invoice, r.rest]));
      const settled = read === shown && read !== '[]';
      shown = read;
      if (!settled) await new Promise((resolve) => setTimeout(resolve, 150));
      return settled;
    }, WAIT);
    shown = Object.fromEntries(JSON.parse(shown));
    // The typed payer is a change: leaving asks first, and the answer here is to leave.
    dialogAnswers.scriptDialogs([{ op: 'dialog:ask', answer: true }]);
    await this.click(byText('button', 'Ieșire'));
    await this.driver.wait(
      async () => (await this.driver.findElements(By.css('[data-testid="receipt-form"]'))).length === 0,
      WAIT,
      'the form closed',
    );
    return shown;
  }
  async status(label) {
    const row = await this.visible(this.row(label));
    return (await row.findElements(By.css('td')))[6].getText();
  }
}

/** An FCT invoice of one line of services at this price plus 21% VAT, in RON unless a currency is given. */
function issueInvoice(driver, firmaId, { numar, partner, date, price, moneda }) {
  return command(driver, 'create_invoice', {
    data: {
      firma_id: firmaId,
      partener_id: partner.id,
      seria: 'FCT',
      numar,
      data_emitere: date,
      ...(moneda ? { moneda } : {}),
      linii: [{ denumire: 'Servicii', cantitate: 1, pret_unitar: price, cota_tva: '21' }],
    },
  });
}

/** The unpaid remainders by invoice number, as the core computes them. */
async function remainders(driver, firmaId) {
  const unpaid = await command(driver, 'get_facturi_neplatite', { firmaId });
  return Object.fromEntries(unpaid.map((f) => [`${f.seria}-${f.numar}`, Math.round(f.rest_de_plata * 100) / 100]));
}

before(() => {
  assert.ok(existsSync(EXE), `no program at ${EXE}: build it first (or set QUORVANE_EXE)`);
});

describe('proformas and receipts on the real program', () => {
  const profile = new Profile();
  dialogAnswers = profile;
  let app;
  let firma;
  let xenon;
  let yarrow;
  const invoices = {};
  let stick;

  before(async () => {
    app = await startApp(profile);
    const { driver } = app;
    await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
    firma = await command(driver, 'create_company', {
      data: { denumire: 'Alfa Consult SRL', cui: 'RO1234567', adresa: 'Str. Lungă 1', telefon: '0722000000' },
    });
    await command(driver, 'select_company', { id: firma.id });
    xenon = await command(driver, 'create_partner', {
      data: { firma_id: firma.id, denumire: 'Xenon Trade SRL', cui: 'RO111' },
    });
    yarrow = await command(driver, 'create_partner', {
      data: { firma_id: firma.id, denumire: 'Yarrow Impex SA', cui: 'RO222' },
    });
    for (const [create, setDefault, text] of [
      ['create_serie_factura', 'set_serie_factura_implicita', 'FCT'],
      ['create_serie_proforma', 'set_serie_proforma_implicita', 'PF'],
      ['create_serie_chitanta', 'set_serie_implicita', 'CH'],
    ]) {
      const serie = await command(driver, create, { firmaId: firma.id, serie: text, numarStart: 1 });
      await command(driver, setDefault, { firmaId: firma.id, serieId: serie.id });
    }
    // The other customer's invoice is the oldest: spreading over every row, as a careless screen would, pays it first.
    for (const [numar, partner, date, price] of [
      [1, yarrow, '2025-01-05', 50],
      [2, xenon, '2025-01-10', 100],
      [3, xenon, '2025-01-20', 200],
    ]) {
      invoices[numar] = await issueInvoice(driver, firma.id, { numar, partner, date, price });
    }
    stick = join(profile.dir, 'stick');
    mkdirSync(stick);
    // The interface reads the active company when it loads.
    await reload(driver);
    await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
  });

  after(async () => {
    await app?.stop();
    profile.remove();
  });

  test('issues a proforma with two lines and saves its PDF with the totals and the amount in words', async () => {
    const screen = new ProformasScreen(app.driver);
    await screen.open();
    await screen.click(byText('button', '+ Proformă nouă'));
    await screen.type(screen.byId('proforma-client'), 'Xenon');
    await screen.click(By.xpath(`//ul[@role='listbox']/li[.//span[normalize-space(.)='Xenon Trade SRL']]`));
    await new Select(await screen.visible(screen.byId('proforma-serie'))).selectByVisibleText('PF (implicită)');
    await app.driver.wait(
      async () => (await (await screen.find(screen.byId('proforma-numar'))).getAttribute('value')) === '1',
      WAIT,
    );

    await screen.type(By.css('input[aria-label="Denumire linia 1"]'), 'Consultanță IT');
    await screen.type(By.css('input[aria-label="Cantitate linia 1"]'), '2,125');
    await screen.type(By.css('input[aria-label="Preț unitar linia 1"]'), '100');
    await screen.click(byText('button', '+ Adaugă linie'));
    await screen.type(By.css('input[aria-label="Denumire linia 2"]'), 'Licență software');
    await screen.type(By.css('input[aria-label="Preț unitar linia 2"]'), '1000');
    await new Select(await screen.visible(By.css('select[aria-label="Cotă TVA linia 2"]'))).selectByValue('19');
    const totals = await screen.visible(By.css('[data-testid="proforma-totals"]'));
    assert.match(await totals.getText(), /Total cu TVA:\s*1\.447,13\sRON/);

    await screen.click(byText('button', 'Salvează proforma'));
    await screen.waitForMessage('Proforma PF1 a fost creată cu succes.');
    const cells = await (await screen.visible(screen.row('PF1'))).findElements(By.css('td'));
    const texts = await Promise.all(cells.slice(0, 5).map((c) => c.getText()));
    assert.deepEqual([texts[0], texts[2], texts[3], texts[4]], ['PF1', 'Xenon Trade SRL', '1.447,13 RON', 'Activă']);
    assert.match(texts[1], /^\d{2}\.\d{2}\.\d{4}$/);

    const file = join(stick, 'proforma.pdf');
    profile.scriptDialogs([{ op: 'dialog:save', answer: file }]);
    await screen.click(inside('button', 'Descarcă'), await screen.visible(screen.row('PF1')));
    await app.driver.wait(() => existsSync(file), WAIT, 'the proforma PDF was not written');
    await new Promise((ok) => setTimeout(ok, 300));
    const text = pdfText(file);
    for (const expected of [
      'FACTURA PROFORMA',
      'Alfa Consult SRL',
      'Xenon Trade SRL',
      'Consultanță IT',
      'Licență software',
      '2,125',
      'Total fără TVA:',
      '1.212,50 RON',
      '234,63 RON',
      'TOTAL DE PLATĂ:',
      '1.447,13 RON',
      'Adica: o mie patru sute patruzeci și șapte de lei și 13 bani',
    ]) {
      assert.ok(text.includes(expected), `the proforma PDF lacks ${JSON.stringify(expected)}:\n${text}`);
    }
  });

  test('turns the proforma into an invoice: the invoice is listed and the proforma marked', async () => {
    const screen = new ProformasScreen(app.driver);
    await screen.click(inside('button', 'Creare factură'), await screen.visible(screen.row('PF1')));
    const panel = await screen.visible(By.css('[data-testid="conversion-panel"]'));
    // The default invoice series, and the number after the three invoices already issued in it.
    await app.driver.wait(
      async () => (await (await screen.find(screen.byId('conversie-numar'))).getAttribute('value')) === '4',
      WAIT,
    );
    assert.equal(
      await new Select(await screen.find(screen.byId('conversie-serie')))
        .getFirstSelectedOption()
        .then((o) => o.getText()),
      'FCT (implicită)',
    );
    profile.scriptDialogs([{ op: 'dialog:ask', answer: true }]);
    await screen.click(inside('button', 'Creează factura'), panel);
    await screen.waitForMessage('Factură fiscală creată din proforma PF1.');
    await app.driver.wait(async () => {
      const row = await screen.find(screen.row('PF1'));
      return (await row.getText()).includes('Facturată');
    }, WAIT);
    assert.deepEqual(await screen.rowButton('PF1', 'Creare factură'), []);

    const list = await command(app.driver, 'list_invoices', { firmaId: firma.id });
    const made = list.find((i) => i.seria === 'FCT' && i.numar === 4);
    assert.ok(made, 'no invoice FCT 4');
    assert.equal(made.observatii, 'Din proformă PF-1');
    const proforma = (await command(app.driver, 'list_proforme', { firmaId: firma.id }))[0];
    assert.equal(proforma.factura_id, made.id);
    invoices[4] = made;

    // The invoice list shows it at once: the conversion marks the cached list stale.
    await screen.navigate('Facturare', 'Facturi');
    const row = await screen.visible(By.css(`tr[data-testid="invoice-row-${made.id}"]`));
    const text = await row.getText();
    for (const part of ['FCT', '4', 'Xenon Trade SRL']) assert.ok(text.includes(part), text);
    assert.match(text, /1\.447,13\sRON/);

    // The invoice keeps the proforma's quantity of 2.125: the editor must still take it and save a change.
    await app.driver.get(`app://quorvane/factura/${made.id}/editare`);
    await screen.waitForText('Editare factura', 'h1');
    const quantity = await screen.visible(By.css('input[aria-label="Cantitate linia 1"]'));
    await app.driver.wait(async () => (await quantity.getAttribute('value')) === '2,125', WAIT);
    await screen.type(By.id('factura-observatii'), 'Din proformă PF-1, livrare parțială');
    await screen.click(byText('button', 'Salvează modificările'));
    await app.driver.wait(
      async () => (await command(app.driver, 'get_invoice', { id: made.id })).invoice.observatii.endsWith('parțială'),
      WAIT,
      'the edited invoice was not saved',
    );
    const saved = await command(app.driver, 'get_invoice', { id: made.id });
    assert.deepEqual(
      saved.lines.map((l) => l.cantitate),
      [2.125, 1],
    );
  });

  test('a cash payment spreads over one customer’s invoices, oldest first; the other customer’s stays unpaid', async () => {
    const { driver } = app;
    const screen = new ReceiptsScreen(driver);
    await screen.open();
    await screen.click(byText('button', '+ Înregistrare încasare'));
    await screen.type(screen.byId('incasare-platitor'), 'Xenon Trade SRL');
    await screen.type(screen.byId('incasare-suma'), '300');

    const table = await screen.visible(By.css('[data-testid="allocation-table"]'));
    const shown = await table.findElements(By.css('tbody tr'));
    assert.deepEqual(
      await Promise.all(shown.map((r) => r.getAttribute('data-invoice'))),
      ['FCT-2', 'FCT-3', 'FCT-4'],
      'the table shows the payer’s invoices only',
    );
    const amount = async (label) =>
      (await table.findElement(By.css(`input[aria-label="Sumă alocată ${label}"]`))).getAttribute('value');
    assert.deepEqual([await amount('FCT-2'), await amount('FCT-3'), await amount('FCT-4')], ['121,00', '179,00', '']);
    assert.match(await (await screen.find(By.css('[data-testid="allocated-total"]'))).getText(), /^300,00\sRON$/);

    await screen.click(byText('button', 'Emite'));
    await screen.waitForMessage('Încasare înregistrată cu succes.');
    await screen.visible(screen.row('CH-1'));
    assert.deepEqual(await remainders(driver, firma.id), { 'FCT-1': 60.5, 'FCT-3': 63, 'FCT-4': 1447.13 });
  });

  test('cancelling through the dialog makes both invoices unpaid again; reactivating settles them again', async () => {
    const { driver } = app;
    const screen = new ReceiptsScreen(driver);
    await screen.menuAction('CH-1', 'Anulează');
    const dialog = await screen.visible(By.css('[data-testid="reason-dialog"]'));
    const buttons = await dialog.findElements(By.css('form > div:last-child button'));
    assert.deepEqual(await Promise.all(buttons.map((b) => b.getText())), ['Renunță', 'Confirmă anulare']);
    assert.equal(await buttons[1].isEnabled(), false);
    // The receipt's reason is a text area, as a reason of more than one line needs.
    const reason = await dialog.findElement(By.css('textarea'));
    assert.equal(await reason.getAttribute('placeholder'), 'Motiv...');
    await reason.sendKeys('Plată returnată');
    await screen.click(inside('button', 'Confirmă anulare'), dialog);
    await screen.waitForMessage('Chitanță anulată.');
    await driver.wait(async () => (await screen.status('CH-1')) === 'Anulată', WAIT);
    assert.deepEqual(await remainders(driver, firma.id), {
      'FCT-1': 60.5,
      'FCT-2': 121,
      'FCT-3': 242,
      'FCT-4': 1447.13,
    });
    // The screen's own unpaid list follows at once, without waiting for its cache to age.
    assert.deepEqual(await screen.unpaidShown('Xenon Trade SRL'), {
      'FCT-2': '121,00 RON',
      'FCT-3': '242,00 RON',
      'FCT-4': '1.447,13 RON',
    });

    await screen.menuAction('CH-1', 'Reactivează');
    await screen.waitForMessage('Chitanță reactivată.');
    await driver.wait(async () => (await screen.status('CH-1')) === 'Activă', WAIT);
    assert.deepEqual(await remainders(driver, firma.id), { 'FCT-1': 60.5, 'FCT-3': 63, 'FCT-4': 1447.13 });
    assert.deepEqual(await screen.unpaidShown('Xenon Trade SRL'), {
      'FCT-3': '63,00 RON',
      'FCT-4': '1.447,13 RON',
    });
  });

  test('deleting an invoice a receipt pays names the receipt and its amount before asking; no keeps it', async () => {
    const { driver } = app;
    const screen = new ReceiptsScreen(driver);
    const asked = profile.dialogsShown().length;
    profile.scriptDialogs([{ op: 'dialog:ask', answer: false }]);
    await screen.go(`/factura/${invoices[2].id}`);
    await screen.click(inside('button', 'Șterge'), await screen.visible(By.css('[data-testid="detail-actions"]')));
    await driver.wait(() => profile.dialogsShown().length > asked, WAIT, 'no question was asked');
    const question = profile.dialogsShown()[asked];
    assert.equal(question.op, 'dialog:ask');
    assert.equal(question.args.title, 'Confirmare ștergere');
    assert.match(
      question.args.message,
      /\n\nChitanța CH-1 \(300,00\sRON\) plătește această factură/,
      'the question names the receipt that pays the invoice, with its amount',
    );
    // The answer was no: the invoice and what the receipt paid on it stay.
    await screen.settled();
    assert.equal((await command(driver, 'get_invoice', { id: invoices[2].id })).invoice.numar, 2);
    assert.deepEqual(await remainders(driver, firma.id), { 'FCT-1': 60.5, 'FCT-3': 63, 'FCT-4': 1447.13 });
    await screen.open();
  });

  test('the receipt page carries two copies with the amount in words; the invoice-with-receipt document one', async () => {
    const { driver } = app;
    const screen = new ReceiptsScreen(driver);
    await screen.click(By.xpath(`//tr[@data-receipt='CH-1']//a[normalize-space(.)='CH-1']`));
    await screen.waitForText('Chitanță CH-1', 'h1');
    // The combined document takes the first invoice the receipt pays.
    await screen.visible(byText('button', 'PDF factura + chitanta'));

    const receiptFile = join(stick, 'chitanta.pdf');
    const combinedFile = join(stick, 'factura-chitanta.pdf');
    profile.scriptDialogs([
      { op: 'dialog:save', answer: receiptFile },
      { op: 'dialog:save', answer: combinedFile },
    ]);
    await screen.click(byText('button', 'Descarcă PDF'));
    await driver.wait(() => existsSync(receiptFile), WAIT, 'the receipt PDF was not written');
    await screen.click(byText('button', 'Descarcă factură + chitanță'));
    await driver.wait(() => existsSync(combinedFile), WAIT, 'the combined PDF was not written');
    await new Promise((ok) => setTimeout(ok, 300));

    const receipt = pdfText(receiptFile);
    assert.equal(receipt.split('\f').filter((p) => p.trim() !== '').length, 1, 'the receipt takes one page');
    for (const [needle, count] of [
      ['CHITANȚĂ', 2],
      ['Alfa Consult SRL', 2],
      ['Am primit de la: Xenon Trade SRL', 2],
      ['300,00 RON', 2],
      ['(trei sute de lei)', 2],
      ['Mod plată: numerar', 2],
    ]) {
      assert.equal(occurrences(receipt, needle), count, `${JSON.stringify(needle)} in the receipt PDF:\n${receipt}`);
    }
    assert.match(receipt, /Serie CH\s+Nr\. 1/);

    const combined = pdfText(combinedFile);
    assert.equal(occurrences(combined, 'CHITANȚĂ'), 1, combined);
    assert.ok(combined.includes('FCT'), combined);
    assert.ok(combined.includes('(trei sute de lei)'), combined);
  });
  test('a payment takes only the picked customer’s invoices in its currency; Reprezentând follows what it pays', async () => {
    const { driver } = app;
    // Two customers whose names and CUIs hold one another, and one customer with invoices in RON and in EUR. The
    // other customer's invoice is the oldest, so a substring match would show it and pay it first.
    const unu = await command(driver, 'create_partner', {
      data: { firma_id: firma.id, denumire: 'Client Unu SRL', cui: 'RO1234567' },
    });
    const mega = await command(driver, 'create_partner', {
      data: { firma_id: firma.id, denumire: 'Mega Client Unu SRL', cui: 'RO12345678' },
    });
    for (const [numar, partner, date, moneda] of [
      [10, mega, '2025-02-01', 'EUR'],
      [11, unu, '2025-02-02', 'RON'],
      [12, unu, '2025-02-03', 'EUR'],
      [13, unu, '2025-02-04', 'EUR'],
    ]) {
      await issueInvoice(driver, firma.id, { numar, partner, date, price: 100, moneda });
    }
    // The screen reads the new partners and invoices when it loads.
    await reload(driver);
    const screen = new ReceiptsScreen(driver);
    await screen.open();
    await screen.click(byText('button', '+ Înregistrare încasare'));
    await screen.type(screen.byId('incasare-platitor'), 'Client Unu');
    await screen.click(By.xpath(`//ul[@role='listbox']/li[.//span[normalize-space(.)='Client Unu SRL']]`));

    // In RON only the picked customer's RON invoice, with its customer named.
    assert.deepEqual(await screen.allocationShown(), [
      { invoice: 'FCT-11', client: 'Client Unu SRL', rest: '121,00 RON' },
    ]);

    // In EUR: 80 goes to the customer's oldest EUR invoice, never to the RON one nor to the other customer's.
    await new Select(await screen.visible(screen.byId('incasare-moneda'))).selectByValue('EUR');
    await screen.type(screen.byId('incasare-suma'), '80');
    assert.deepEqual(await screen.allocationShown(), [
      { invoice: 'FCT-12', client: 'Client Unu SRL', rest: '121,00 EUR' },
      { invoice: 'FCT-13', client: 'Client Unu SRL', rest: '121,00 EUR' },
    ]);
    assert.deepEqual([await screen.allocated('FCT-12'), await screen.allocated('FCT-13')], ['80,00', '']);
    const total = () => screen.find(By.css('[data-testid="allocated-total"]')).then((e) => e.getText());
    assert.match(await total(), /^80,00\sEUR$/);
    const reprezentand = () => screen.value(screen.byId('incasare-reprezentand'));
    assert.equal(await reprezentand(), 'Contravaloare fact. FCT-12');

    // A tick by hand pays the second invoice too and names both; the amount retyped afterwards is spread again,
    // and Reprezentând names only the invoice that now receives it.
    await screen.click(By.css('input[aria-label="Alocă FCT-13"]'));
    assert.equal(await screen.value(screen.byId('incasare-suma')), '201,00');
    assert.equal(await reprezentand(), 'Contravaloare fact. FCT-12, fact. FCT-13');
    await screen.type(screen.byId('incasare-suma'), '50');
    assert.deepEqual([await screen.allocated('FCT-12'), await screen.allocated('FCT-13')], ['50,00', '']);
    assert.match(await total(), /^50,00\sEUR$/);
    assert.equal(await reprezentand(), 'Contravaloare fact. FCT-12');

    await screen.click(byText('button', 'Emite'));
    await screen.waitForMessage('Încasare înregistrată cu succes.');
    const receipt = (await command(driver, 'list_chitante', { firmaId: firma.id })).find(
      (r) => r.platitor === 'Client Unu SRL',
    );
    assert.ok(receipt, 'no receipt of Client Unu SRL');
    assert.deepEqual([receipt.suma, receipt.moneda, receipt.reprezentand], [50, 'EUR', 'Contravaloare fact. FCT-12']);
    const paid = await command(driver, 'get_incasari_factura', { chitantaId: receipt.id });
    assert.deepEqual(
      paid.map((a) => [`${a.factura_serie}-${a.factura_numar}`, a.suma_alocata]),
      [['FCT-12', 50]],
    );
    const left = await remainders(driver, firma.id);
    assert.deepEqual([left['FCT-10'], left['FCT-11'], left['FCT-12'], left['FCT-13']], [121, 121, 71, 121]);
  });
});
