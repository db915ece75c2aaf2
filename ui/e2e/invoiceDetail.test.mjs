// The invoice detail's one-step transmission end to end: the real program sends its e-invoice to the fake tax
// authority; a refused validation stops before the upload, and an accepted upload locks the screen at once.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { By, byText, createInvoice, startWithCompany, WAIT } from './einvoicing.mjs';

/** The detail's message box, as its text reads (the money format's no-break space as a space). */
async function message(driver) {
  const boxes = await driver.findElements(By.css('[data-testid="detail-message"] span'));
  return boxes.length ? (await boxes[0].getText()).replace(/\u00a0/g, ' ') : '';
}

async function waitForMessage(driver, expected) {
  let last = '';
  await driver
    .wait(async () => {
      last = await message(driver);
      return expected instanceof RegExp ? expected.test(last) : last === expected;
    }, WAIT)
    .catch(() => {
      throw new Error(`message "${expected}" never shown; last: "${last}"`);
    });
  return last;
}

/** The texts of the action bar's buttons and links, in their order. */
async function actions(driver) {
  const bar = await driver.findElement(By.css('[data-testid="detail-actions"]'));
  const items = await bar.findElements(By.css('button, a'));
  return Promise.all(items.map((e) => e.getText()));
}

describe('transmission from the invoice detail', () => {
  let ctx;
  before(async () => {
    ctx = await startWithCompany();
  });
  after(() => ctx?.stop());

  test('a refused validation uploads nothing; then one action validates, uploads and locks the invoice', async () => {
    const { screen, firmaId, partnerId, fakes } = ctx;
    const { driver } = screen;
    const inv = await createInvoice(screen, firmaId, partnerId, { numar: 1, data: '2026-11-02' });
    await screen.go(`/factura/${inv.id}`);
    await screen.waitForText('Factură FCT1', 'h1');
    assert.deepEqual(await actions(driver), [
      'Transmite la ANAF',
      'Generare XML',
      'Editare',
      'Emite chitanță',
      'Vizualizare PDF',
      'Descarcă PDF',
      'Anulare',
      'Stornare',
      'Șterge',
    ]);

    await fakes.command({ op: 'validation', stare: 'nok', messages: ['Cod fiscal invalid'] });
    await screen.click(byText('button', 'Transmite la ANAF'));
    assert.match(await waitForMessage(driver, /^Validare eșuată: /), /Cod fiscal invalid/);
    assert.deepEqual((await fakes.command({ op: 'uploads' })).uploads, []);
    // The XML written on the way is kept, and offered for validation and upload without leaving the screen.
    await screen.waitForText('Validare XML', 'button');
    await screen.waitForText('Upload ANAF', 'button');

    await fakes.command({ op: 'validation', stare: 'ok', messages: [] });
    await screen.click(byText('button', 'Transmite la ANAF'));
    await waitForMessage(driver, 'Transmis cu succes! Index: 5001');
    assert.deepEqual(
      (await fakes.command({ op: 'uploads' })).uploads.map((u) => u.index),
      ['5001'],
    );
    // Uploaded: only the receipt and the documents are left, and the state shows at once.
    await driver.wait(
      async () => (await actions(driver)).join('|') === 'Emite chitanță|Vizualizare PDF|Descarcă PDF',
      WAIT,
      'the locked action bar',
    );
    const badge = await screen.visible(By.css('[data-testid="invoice-state"] span'));
    assert.equal(await badge.getText(), 'Încărcată');
    await screen.visible(
      By.xpath("//dt[normalize-space(.)='Index încărcare']/following-sibling::dd[1][normalize-space(.)='5001']"),
    );
  });
});
