// The series screen and the invoice list end to end: series made on "/serii", invoices made through the core shown
// in "/facturi" with their totals and badges, and storno, cancellation and a receipt run from the list's row menu.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { By, byText, inside, startWithCompany, WAIT } from './einvoicing.mjs';
import { Key } from 'selenium-webdriver';

const plain = (text) => text.replace(/\u00a0/g, ' ');

class SeriesScreen {
  constructor(screen) {
    this.s = screen;
  }
  async open() {
    await this.s.navigate('Facturare', 'Serii');
    await this.s.waitForText('Serii documente', 'h1');
  }
  card(title) {
    return this.s.visible(By.xpath(`//h2[normalize-space(.)='${title}']/..`));
  }
  async add(title, prefix, start) {
    const card = await this.card(title);
    const prefixField = await card.findElement(By.css('input[id$="-prefix"]'));
    await prefixField.click();
    await prefixField.sendKeys(prefix);
    if (start !== undefined) {
      // Typed over the proposed "1", as a user replaces it.
      const startField = await card.findElement(By.css('input[id$="-start"]'));
      await startField.click();
      await startField.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
      await startField.sendKeys(start);
    }
    await card.findElement(inside('button', 'Adaugă serie')).click();
  }
  /** The rows of a card's table: series, start, next number, default. */
  async rows(title) {
    const card = await this.card(title);
    const rows = await card.findElements(By.css('tbody tr'));
    return Promise.all(
      rows.map(async (r) =>
        (await Promise.all((await r.findElements(By.css('td'))).map((c) => c.getText()))).slice(0, 4),
      ),
    );
  }
  async waitForRows(title, expected) {
    let last;
    await this.s.driver
      .wait(async () => {
        last = await this.rows(title).catch(() => []);
        return JSON.stringify(last) === JSON.stringify(expected);
      }, WAIT)
      .catch(() => {
        throw new Error(`${title}: ${JSON.stringify(last)}, expected ${JSON.stringify(expected)}`);
      });
  }
  async setDefault(title, serie) {
    const card = await this.card(title);
    await card
      .findElement(By.xpath(`.//tr[td[1][normalize-space(.)='${serie}']]//button[normalize-space(.)='Setează']`))
      .click();
  }
}

class InvoiceListScreen {
  constructor(screen) {
    this.s = screen;
  }
  async open() {
    await this.s.navigate('Facturare', 'Facturi');
    await this.s.waitForText('Facturi emise', 'h1');
  }
  row(number) {
    return By.xpath(`//table//tr[td[1][normalize-space(.)='${number}']]`);
  }
  async cells(number) {
    const row = await this.s.visible(this.row(number));
    const cells = await row.findElements(By.css('td'));
    return (await Promise.all(cells.map((c) => c.getText()))).slice(0, 7).map(plain);
  }
  async waitForCell(number, column, text) {
    let last;
    await this.s.driver
      .wait(async () => {
        last = await this.cells(number).catch(() => []);
        return last[column] === text;
      }, WAIT)
      .catch(() => {
        throw new Error(`${number} column ${column}: ${JSON.stringify(last)}, expected ${text}`);
      });
  }
  async choose(number, entry) {
    const row = await this.s.visible(this.row(number));
    await row.findElement(By.css('button[aria-label="Acțiuni"]')).click();
    const menu = await this.s.visible(By.css('[role="menu"]'));
    const entries = await Promise.all((await menu.findElements(By.css('[role="menuitem"]'))).map((e) => e.getText()));
    assert.ok(entries.includes(entry), `${entry} not offered for ${number}: ${entries}`);
    await menu.findElement(By.xpath(`.//*[@role="menuitem"][normalize-space(.)='${entry}']`)).click();
  }
}

describe('series and invoice list', () => {
  let ctx;
  before(async () => {
    ctx = await startWithCompany();
  });
  after(() => ctx?.stop());

  test('makes an invoice series and a receipt series on "/serii" and sets the default', async () => {
    const { screen } = ctx;
    const page = new SeriesScreen(screen);
    await page.open();
    await page.add('Serii facturi', ' fct ', '100');
    await screen.waitForMessage('Serie facturi adăugată cu succes.');
    await page.add('Serii facturi', 'ab');
    await page.waitForRows('Serii facturi', [
      ['AB', '1', '1', 'Setează'],
      ['FCT', '100', '100', 'Setează'],
    ]);
    await page.setDefault('Serii facturi', 'FCT');
    await screen.waitForMessage('Serie implicită actualizată.');
    await page.waitForRows('Serii facturi', [
      ['AB', '1', '1', 'Setează'],
      ['FCT', '100', '100', 'Da'],
    ]);
    // A start that is no whole number is refused by the screen, in Romanian, and no series is made.
    await page.add('Serii proforme', 'pf', '2,5');
    await screen.waitForText('„Nr. început” trebuie să fie un număr întreg.', 'span');
    assert.deepEqual(await screen.invoke('list_serii_proforme', { firmaId: ctx.firmaId }), []);
    await page.add('Serii chitanțe', 'cht');
    await screen.waitForMessage('Serie chitanțe adăugată cu succes.');
    await page.setDefault('Serii chitanțe', 'CHT');
    await page.waitForRows('Serii chitanțe', [['CHT', '1', '1', 'Da']]);
    // The other kinds are untouched.
    await screen.waitForText('Nu există serii. Adaugă prima serie de proforme.');
  });

  test('lists the invoices with their totals and badges; storno, cancellation and a receipt from the menu', async () => {
    const { screen, firmaId, partnerId } = ctx;
    const make = (numar, linii) =>
      screen.invoke('create_invoice', {
        data: {
          firma_id: firmaId,
          partener_id: partnerId,
          seria: 'FCT',
          numar,
          data_emitere: '2026-11-02',
          moneda: 'RON',
          linii,
        },
      });
    // 1020.25 + 21 % = 1234.50; 100 at the reduced 11 % = 111.00.
    const first = await make(100, [
      { denumire: 'Licență', cantitate: 1, pret_unitar: 1000, cota_tva: '21' },
      { denumire: 'Suport', cantitate: 1, pret_unitar: 20.25, cota_tva: '21' },
    ]);
    await make(101, [{ denumire: 'Carte', cantitate: 2, pret_unitar: 50, cota_tva: '11' }]);
    await make(102, [{ denumire: 'Servicii', cantitate: 1, pret_unitar: 10, cota_tva: '21' }]);
    const [receiptSeries] = await screen.invoke('list_serii_chitante', { firmaId });
    await screen.invoke('create_chitanta', {
      data: {
        firma_id: firmaId,
        factura_id: first.id,
        serie_id: receiptSeries.id,
        data_emitere: '2026-11-03',
        platitor: 'BETA CONSULT SRL',
        suma: 234.5,
        alocari: [{ factura_id: first.id, suma_alocata: 234.5 }],
      },
    });
    await screen.reload();

    const list = new InvoiceListScreen(screen);
    await list.open();
    await screen.waitForText('ALFA SOFTWARE SRL — 3 facturi', 'p');
    assert.deepEqual(await list.cells('FCT100'), [
      'FCT100',
      '02.11.2026',
      '-',
      'BETA CONSULT SRL',
      '1.234,50 RON',
      'Nouă',
      'Parțial (234,50 RON)',
    ]);
    assert.deepEqual((await list.cells('FCT101')).slice(4), ['111,00 RON', 'Nouă', 'Neîncasată']);

    // Storno after the native question: the list shows the storno invoice and both rows as reversed.
    ctx.profile.scriptDialogs([{ op: 'dialog:ask', answer: true }]);
    await list.choose('FCT101', 'Stornare');
    await screen.waitForMessage('Factură stornată. Storno: FCT103');
    await list.waitForCell('FCT103', 4, '-111,00 RON');
    await list.waitForCell('FCT103', 6, 'Storno');
    await list.waitForCell('FCT101', 6, 'Storno');
    await screen.waitForText('ALFA SOFTWARE SRL — 4 facturi', 'p');
    const banner = (count) =>
      screen.waitForText(`${count} facturi netransmise în SPV — Termenul de 5 zile a expirat!`, 'a');
    await banner(4);

    // Cancellation: the reason is asked in the page, and closing the dialog cancels nothing.
    await list.choose('FCT102', 'Anulare');
    const dialog = await screen.visible(By.css('[role="dialog"]'));
    assert.equal(await dialog.findElement(By.css('h2')).getText(), 'Motivul anulării facturii:');
    // The page under the dialog is out of reach while it is open.
    assert.equal(
      await screen.driver.executeScript('return document.getElementById("root").hasAttribute("inert")'),
      true,
    );
    // The closing button says it closes, the acting one names the act and waits for a reason that is not blank.
    const field0 = await dialog.findElement(By.css('input'));
    assert.equal(await field0.getAttribute('placeholder'), 'Motiv...');
    const confirm0 = await dialog.findElement(inside('button', 'Confirmă anulare'));
    assert.equal(await confirm0.isEnabled(), false);
    await field0.sendKeys('   ');
    assert.equal(await confirm0.isEnabled(), false);
    assert.deepEqual(await dialog.findElements(inside('button', 'Anulează')), []);
    await dialog.findElement(inside('button', 'Renunță')).click();
    await screen.driver.wait(
      async () => (await screen.driver.findElements(By.css('[role="dialog"]'))).length === 0,
      WAIT,
    );
    await list.waitForCell('FCT102', 5, 'Nouă');
    await list.choose('FCT102', 'Anulare');
    const field = await screen.visible(By.css('[role="dialog"] input'));
    // The focus is in the text field: typing goes straight there.
    await screen.driver.switchTo().activeElement().sendKeys('Client greșit');
    assert.equal(await field.getAttribute('value'), 'Client greșit');
    await screen.click(byText('button', 'Confirmă anulare'));
    await screen.waitForMessage('Factura a fost anulată.');
    await list.waitForCell('FCT102', 5, 'Anulată');
    // The deadline banner reads the same list: the cancelled invoice no longer waits for transmission.
    await banner(3);
    const stored = await screen.invoke('list_invoices', { firmaId });
    assert.equal(stored.find((i) => i.numar === 102).motiv_anulare, 'Client greșit');

    // A receipt for what is left to pay.
    await list.choose('FCT100', 'Emite chitanță');
    const form = await screen.visible(By.css('[data-testid="receipt-form"]'));
    assert.equal(await form.findElement(By.css('input[inputmode="decimal"]')).getAttribute('value'), '1000,00');
    const series = await form.findElement(By.css('select'));
    assert.equal(plain(await series.findElement(By.css('option:checked')).getText()), 'CHT (următorul: 2) - Implicită');
    await form.findElement(inside('button', 'Emite chitanță')).click();
    await screen.waitForMessage('Chitanță emisă pentru factura FCT100.');
    await list.waitForCell('FCT100', 6, 'Încasată');
    const receipts = await screen.invoke('list_chitante', { firmaId });
    assert.deepEqual(
      receipts.map((r) => [r.serie, r.numar, r.suma]).sort((a, b) => a[1] - b[1]),
      [
        ['CHT', 1, 234.5],
        ['CHT', 2, 1000],
      ],
    );
  });
});
