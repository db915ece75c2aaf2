// The lists on a company with years of invoices, in the real window: the invoice list shows its first rows with only
// the rows in its box drawn, finds one invoice by search, sorts by total over all of them and reaches the last one;
// an invoice made from the list appears in its place. The receipts, proformas, received and errors lists of a few
// thousand rows each show their newest first, find one by search where they have a search, and reach the last.
// Row menus show every entry inside the window, also on a table of one or two rows, and their button closes them
// again.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, startWithCompany, WAIT } from './einvoicing.mjs';

const INVOICES = 3000;
const plain = (text) => text.replace(/\u00a0/g, ' ');

/**
 * Invoices FCT1 ... FCT3000 of the company written straight into its data file (the program keeps running on the
 * same file): one a day backwards from 2026-12-01, totals spread over 0,50 ... 4.999,50, all to the customer but
 * FCT1234, which goes to a customer of its own.
 */
function seedInvoices(profile, firmaId, partnerId) {
  const sql = `
    INSERT INTO parteneri (firma_id, denumire, cui) VALUES (${firmaId}, 'GAMMA UNICAT SRL', '1234');
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${INVOICES})
    INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere, moneda, total_fara_tva, total_tva, total)
    SELECT ${firmaId},
           CASE WHEN i = 1234 THEN (SELECT MAX(id) FROM parteneri) ELSE ${partnerId} END,
           'FCT', i, date('2026-12-01', '-' || (${INVOICES} - i) || ' days'), 'RON',
           (i * 7919 % 5000) + 0.5, 0, (i * 7919 % 5000) + 0.5
    FROM n;`;
  execFileSync('sqlite3', [join(profile.appdata, 'quorvane', 'quorvane.db')], { input: sql });
}

class InvoiceList {
  constructor(screen) {
    this.s = screen;
    this.driver = screen.driver;
  }
  async open() {
    await this.s.navigate('Facturare', 'Facturi');
    await this.s.waitForText('Facturi emise', 'h1');
  }
  /** The "Serie/Nr" texts of the drawn rows, in order. */
  numbers() {
    return this.driver.executeScript(`return [...document.querySelectorAll('[data-testid^="invoice-row-"]')]
      .map((r) => r.cells[0].textContent.trim())`);
  }
  async waitFor(description, check) {
    let last;
    await this.driver
      .wait(async () => {
        last = await this.numbers();
        return check(last);
      }, WAIT)
      .catch(() => {
        throw new Error(`${description}; rows: ${JSON.stringify(last?.slice(0, 12))}`);
      });
    return last;
  }
  /** Scrolls the list's box to its end. */
  scrollToEnd() {
    return this.driver.executeScript(`const box = document.querySelector('[data-testid="invoice-scroll"]');
      box.scrollTop = box.scrollHeight;`);
  }
}

/** The menu of the button, opened: its entries' texts and whether each lies wholly inside the window. */
async function openMenu(driver, button) {
  await button.click();
  const menu = await driver.wait(async () => (await driver.findElements(By.css('[role="menu"]')))[0], WAIT);
  // Placed once measured: wait until it is shown at its place.
  await driver.wait(async () => (await menu.getCssValue('visibility')) === 'visible', WAIT);
  return driver.executeScript(
    `const menu = arguments[0];
     return [...menu.querySelectorAll('[role="menuitem"]')].map((e) => {
       const r = e.getBoundingClientRect();
       const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
       return { text: e.textContent.trim(), inside: r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 &&
         r.right <= innerWidth, onTop: e.contains(hit) };
     });`,
    menu,
  );
}

describe('lists at scale and row menus', () => {
  let ctx;
  before(async () => {
    ctx = await startWithCompany();
    // The size users have: the menus must fit there.
    await ctx.app.driver.manage().window().setRect({ width: 1280, height: 800 });
  });
  after(() => ctx?.stop());

  test('the invoice list finds, sorts and reaches every one of 3,000 invoices, and shows a new one in place', async () => {
    const { screen, firmaId, partnerId, profile } = ctx;
    seedInvoices(profile, firmaId, partnerId);
    await screen.reload();
    const list = new InvoiceList(screen);
    await list.open();
    await screen.waitForText('ALFA SOFTWARE SRL — 3.000 de facturi', 'p');

    // Newest first; only what the box shows (and a few rows around it) is in the page.
    const first = await list.waitFor('first rows', (rows) => rows[0] === 'FCT3000');
    assert.deepEqual(first.slice(0, 3), ['FCT3000', 'FCT2999', 'FCT2998']);
    assert.ok(first.length < 100, `${first.length} rows drawn`);

    // One invoice by search, by series and number or by its customer. The list stays where it was while a filter
    // is set (its reset button then shows in a place kept for it).
    const listTop = () =>
      screen.driver.executeScript(
        `return document.querySelector('[data-testid="invoice-scroll"]').getBoundingClientRect().top`,
      );
    const top = await listTop();
    await screen.type(By.id('facturi-cautare'), 'fct1234');
    await list.waitFor('FCT1234 alone', (rows) => rows.length === 1 && rows[0] === 'FCT1234');
    await screen.visible(By.xpath(`//button[normalize-space(.)='Resetează filtre']`));
    assert.equal(await listTop(), top);
    await screen.type(By.id('facturi-cautare'), 'gamma unicat');
    await list.waitFor('the customer of FCT1234', (rows) => rows.length === 1 && rows[0] === 'FCT1234');
    await screen.type(By.id('facturi-cautare'), '');
    await list.waitFor('the whole list again', (rows) => rows[0] === 'FCT3000' && rows.length > 10);

    // Sorted by total over the whole list, both ways; the last invoice of each order is reached by scrolling.
    const total = (number) => ((Number(number.slice(3)) * 7919) % 5000) + 0.5;
    const all = Array.from({ length: INVOICES }, (_, i) => `FCT${i + 1}`);
    const byTotal = [...all].sort((a, b) => total(b) - total(a) || Number(b.slice(3)) - Number(a.slice(3)));
    await screen.click(By.xpath(`//th//button[starts-with(normalize-space(.), 'Total')]`));
    await list.waitFor('highest total first', (rows) => rows[0] === byTotal[0]);
    await list.scrollToEnd();
    await list.waitFor('lowest total last', (rows) => rows.at(-1) === byTotal.at(-1));
    const lastRow = await screen.visible(By.xpath(`//tr[td[1][normalize-space(.)='${byTotal.at(-1)}']]`));
    const lowest = total(byTotal.at(-1));
    assert.ok(lowest < 1000);
    assert.equal(
      plain(await lastRow.findElement(By.css('td:nth-child(5)')).getText()),
      `${lowest.toFixed(2).replace('.', ',')} RON`,
    );
    await screen.click(By.xpath(`//th//button[starts-with(normalize-space(.), 'Total')]`));
    await list.waitFor('lowest total first', (rows) => rows[0] === byTotal.at(-1));

    // Back to the newest first: a storno made from the list is dated today and comes first, counted at once.
    await screen.click(By.xpath(`//th//button[starts-with(normalize-space(.), 'Dată')]`));
    await list.waitFor('newest first', (rows) => rows[0] === 'FCT3000');
    ctx.profile.scriptDialogs([{ op: 'dialog:ask', answer: true }]);
    const row = await screen.visible(By.xpath(`//tr[td[1][normalize-space(.)='FCT3000']]`));
    await row.findElement(By.css('button[aria-label="Acțiuni"]')).click();
    await screen.click(By.xpath(`//*[@role="menuitem"][normalize-space(.)='Stornare']`));
    await screen.waitForMessage(`Factură stornată. Storno: FCT${INVOICES + 1}`);
    await list.waitFor('the storno invoice first', (rows) => rows[0] === `FCT${INVOICES + 1}`);
    await screen.waitForText('ALFA SOFTWARE SRL — 3.001 facturi', 'p');
  });

  test('row menus of one and of two receipts show every entry inside the window, and their button closes them', async () => {
    const { screen, firmaId, partnerId } = ctx;
    assert.deepEqual(await screen.driver.executeScript('return [innerWidth, innerHeight]'), [1280, 800]);
    const serie = await screen.invoke('create_serie_chitanta', { firmaId, serie: 'CHT', numarStart: 1 });
    const invoice = await screen.invoke('create_invoice', {
      data: {
        firma_id: firmaId,
        partener_id: partnerId,
        seria: 'PLT',
        numar: 1,
        data_emitere: '2026-12-10',
        linii: [{ denumire: 'Servicii', cantitate: 1, pret_unitar: 100, cota_tva: '21' }],
      },
    });
    const receipt = () =>
      screen.invoke('create_chitanta', {
        data: {
          firma_id: firmaId,
          factura_id: invoice.id,
          serie_id: serie.id,
          data_emitere: '2026-12-11',
          platitor: 'BETA CONSULT SRL',
          suma: 10,
          alocari: [{ factura_id: invoice.id, suma_alocata: 10 }],
        },
      });
    const expected = ['Descarcă PDF', 'Editare', 'Anulează', 'Șterge'];
    for (const count of [1, 2]) {
      await receipt();
      await screen.reload();
      await screen.navigate('Facturare', 'Încasări');
      await screen.waitForText('Încasări', 'h1');
      const buttons = await screen.driver.wait(async () => {
        const found = await screen.driver.findElements(By.css('button[aria-label="Mai multe acțiuni"]'));
        return found.length === count ? found : null;
      }, WAIT);
      for (const button of buttons) {
        const entries = await openMenu(screen.driver, button);
        assert.deepEqual(
          entries.map((e) => e.text),
          expected,
        );
        for (const e of entries) assert.ok(e.inside && e.onTop, `${count} receipts: ${JSON.stringify(e)}`);
        // The button is not under the menu: a second click closes it.
        await button.click();
        await screen.driver.wait(
          async () => (await screen.driver.findElements(By.css('[role="menu"]'))).length === 0,
          WAIT,
        );
      }
    }

    // The last rows of the invoice list and of the transmission screen open their menus where all entries show.
    for (const [group, entry, heading] of [
      ['Facturare', 'Facturi', 'Facturi emise'],
      ['SPV ANAF', 'Transmitere', 'Transmitere facturi'],
    ]) {
      await screen.navigate(group, entry);
      await screen.waitForText(heading, 'h1');
      const button = await screen.driver.wait(async () => {
        // Rows standing in for a page on the way give way to its rows: a search that meets one leaving looks again.
        const found = await screen.driver
          .findElements(By.css('tbody tr button[aria-label="Acțiuni"]'))
          .catch((e) => (e.name === 'StaleElementReferenceError' ? [] : Promise.reject(e)));
        return found.at(-1);
      }, WAIT);
      // The scroll's own events come first: a scroll closes an open menu. A page fires them as it draws, before the
      // frame's callbacks, so two frames drawn see them through.
      await screen.driver.executeAsyncScript(
        `const [button, done] = arguments;
         button.scrollIntoView({ block: 'end' });
         requestAnimationFrame(() => requestAnimationFrame(() => done()));`,
        button,
      );
      const entries = await openMenu(screen.driver, button);
      assert.ok(entries.length >= 2, `${entry}: ${JSON.stringify(entries)}`);
      for (const e of entries) assert.ok(e.inside && e.onTop, `${entry}: ${JSON.stringify(e)}`);
      await button.click();
      await screen.driver.wait(
        async () => (await screen.driver.findElements(By.css('[role="menu"]'))).length === 0,
        WAIT,
      );
    }
  });
});

const DOCUMENTS = 2500;

/**
 * Receipts CH-1 ... CH-2500, proformas PF1 ... PF2500, received invoices P-1 ... P-2500 and error reports E-1 ...
 * E-2500 of the company, one a day backwards from 2026-12-01 (so the highest number is the newest).
 */
function seedDocuments(profile, firmaId, partnerId) {
  const day = (i) => `date('2026-12-01', '-' || (${DOCUMENTS} - ${i}) || ' days')`;
  const stamp = (i) => `strftime('%Y%m%d1200', '2026-12-01', '-' || (${DOCUMENTS} - ${i}) || ' days')`;
  const rows = `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${DOCUMENTS})`;
  const sql = `
    ${rows} INSERT INTO chitante (firma_id, serie, numar, data_emitere, platitor, suma, status)
      SELECT ${firmaId}, 'CH', i, ${day('i')}, 'PLATITOR ' || i || ' SRL', 10, 'activa' FROM n;
    ${rows} INSERT INTO proforme (firma_id, partener_id, seria, numar, data_emitere, total)
      SELECT ${firmaId}, ${partnerId}, 'PF', i, ${day('i')}, 100 FROM n;
    ${rows} INSERT INTO facturi_anaf (firma_id, tip, id_solicitare, id_factura, numar_factura, data_creare, mod_test)
      SELECT ${firmaId}, 'FACTURA PRIMITA', 'R' || i, 'R' || i, 'P-' || i, ${stamp('i')}, 0 FROM n;
    ${rows} INSERT INTO facturi_anaf (firma_id, tip, id_solicitare, id_factura, data_creare, mod_test, rezolvata)
      SELECT ${firmaId}, 'ERORI FACTURA', 'S' || i, 'E-' || i, ${stamp('i')}, 0, 0 FROM n;`;
  execFileSync('sqlite3', [join(profile.appdata, 'quorvane', 'quorvane.db')], { input: sql });
}

/** A list screen's drawn rows, read by `label` from each element `rows` finds, and its scroll box. */
class DrawnList {
  constructor(screen, rows, label) {
    this.s = screen;
    this.rows = rows;
    this.label = label;
  }
  labels() {
    return this.s.driver.executeScript(
      `return [...document.querySelectorAll(arguments[0])].map((r) => (${this.label})(r))`,
      this.rows,
    );
  }
  async waitFor(description, check) {
    let last;
    await this.s.driver
      .wait(async () => {
        last = await this.labels();
        return check(last);
      }, WAIT)
      .catch(() => {
        throw new Error(`${description}; rows: ${JSON.stringify(last?.slice(0, 12))}`);
      });
    return last;
  }
  /** Scrolls the box of the rows to its end, again while rows are still on the way. */
  async reachLast(last) {
    let seen;
    await this.s.driver
      .wait(async () => {
        await this.s.driver.executeScript(
          `const box = document.querySelector(arguments[0])?.closest('.overflow-auto');
           if (box) box.scrollTop = box.scrollHeight;`,
          this.rows,
        );
        seen = await this.labels();
        return seen.at(-1) === last;
      }, WAIT)
      .catch(() => {
        throw new Error(`last row ${last} not reached; rows: ${JSON.stringify(seen?.slice(-5))}`);
      });
  }
}

describe('the other lists at scale', () => {
  let ctx;
  before(async () => {
    ctx = await startWithCompany();
    await ctx.app.driver.manage().window().setRect({ width: 1280, height: 800 });
    seedDocuments(ctx.profile, ctx.firmaId, ctx.partnerId);
    await ctx.screen.reload();
  });
  after(() => ctx?.stop());

  test('receipts, proformas, received invoices and error reports: newest first, found by search, reached to the last', async () => {
    const { screen } = ctx;
    const cases = [
      {
        nav: ['Facturare', 'Încasări'],
        heading: 'Încasări',
        rows: 'tr[data-receipt]',
        label: '(r) => r.dataset.receipt',
        search: ['input[aria-label="Caută"]', 'platitor 1234 srl', 'CH-1234'],
        first: `CH-${DOCUMENTS}`,
        last: 'CH-1',
      },
      {
        nav: ['Facturare', 'Proforme'],
        heading: 'Facturi proforme',
        rows: 'tr[data-proforma]',
        label: '(r) => r.dataset.proforma',
        search: ['input[aria-label="Caută"]', 'pf1234', 'PF1234'],
        first: `PF${DOCUMENTS}`,
        last: 'PF1',
      },
      {
        nav: ['SPV ANAF', 'Primite'],
        heading: 'Facturi primite',
        rows: 'tr[data-message-id]',
        label: '(r) => r.cells[0].textContent.trim()',
        first: `P-${DOCUMENTS}`,
        last: 'P-1',
      },
      {
        nav: ['SPV ANAF', 'Erori'],
        heading: 'Erori depunere',
        rows: 'li[data-report-id]',
        // The card's name: after its fold mark and its status.
        label: `(r) => r.querySelector('[role="button"]').children[2].textContent.trim()`,
        first: `E-${DOCUMENTS}`,
        last: 'E-1',
      },
    ];
    for (const c of cases) {
      await screen.navigate(...c.nav);
      await screen.waitForText(c.heading, 'h1');
      const list = new DrawnList(screen, c.rows, c.label);
      const first = await list.waitFor(`${c.heading}: newest first`, (rows) => rows[0] === c.first);
      assert.ok(first.length < 100, `${c.heading}: ${first.length} rows drawn`);
      if (c.search) {
        const [field, text, found] = c.search;
        await screen.type(By.css(field), text);
        await list.waitFor(`${c.heading}: ${found} alone`, (rows) => rows.length === 1 && rows[0] === found);
        await screen.type(By.css(field), '');
        await list.waitFor(`${c.heading}: the whole list again`, (rows) => rows[0] === c.first && rows.length > 10);
      }
      await list.reachLast(c.last);
    }
  });
});
