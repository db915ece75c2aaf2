// A receipt end to end: it pays only invoices in its own currency. The core refuses an allocation to an invoice of
// another currency, and the receipt's edit panel refuses a currency its paid invoices are not in, in Romanian, with
// nothing stored.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { Select } from 'selenium-webdriver';
import { ipc } from './app.mjs';
import { By, byText, startWithCompany } from './einvoicing.mjs';

describe('a receipt and the currency of the invoices it pays', () => {
  let ctx;
  before(async () => {
    ctx = await startWithCompany();
  });
  after(() => ctx?.stop());

  test('an edit to another currency is refused in the panel and by the core; the receipt stays as it was', async () => {
    const { screen, firmaId, partnerId } = ctx;
    const invoice = await screen.invoke('create_invoice', {
      data: {
        firma_id: firmaId,
        partener_id: partnerId,
        seria: 'FCT',
        numar: 2,
        data_emitere: '2026-11-02',
        moneda: 'RON',
        linii: [{ denumire: 'Servicii', cantitate: 1, pret_unitar: 100, cota_tva: '21' }],
      },
    });
    const request = (moneda) => ({
      data: {
        firma_id: firmaId,
        factura_id: invoice.id,
        data_emitere: '2026-11-03',
        platitor: 'BETA CONSULT SRL',
        suma: 12.5,
        moneda,
        mod_plata: 'OP',
        alocari: [{ factura_id: invoice.id, suma_alocata: 12.5 }],
      },
    });
    // 10 EUR are not 10 RON paid: the core refuses and stores nothing.
    const refused = await ipc(screen.driver, 'invoke', 'create_chitanta', request('EUR'));
    assert.deepEqual(refused, { ok: false, error: 'Chitanța în EUR nu poate plăti factura FCT-2, emisă în RON.' });
    assert.deepEqual(await screen.invoke('list_chitante', { firmaId }), []);
    const receipt = await screen.invoke('create_chitanta', request('RON'));

    await screen.go(`/incasari/${receipt.id}`);
    await screen.waitForText(`Încasare bancă #${receipt.numar}`, 'h1');
    await screen.click(byText('button', 'Editare'));
    await new Select(await screen.visible(By.css('#detaliu-moneda'))).selectByValue('EUR');
    await screen.click(byText('button', 'Salvează'));
    await screen.waitForText(
      'Moneda chitanței nu poate fi schimbată în EUR: chitanța plătește factura FCT-2, emisă în RON.',
      'span',
    );
    // The panel stays open with the choice, and the receipt is as it was.
    assert.equal(await screen.value(By.css('#detaliu-moneda')), 'EUR');
    assert.equal(await (await screen.find(By.css('[data-testid="receipt-amount"]'))).getText(), '12,50 RON');
    assert.equal((await screen.invoke('get_chitanta', { id: receipt.id })).moneda, 'RON');

    // The core refuses the same edit sent past the screen.
    const edit = await ipc(screen.driver, 'invoke', 'update_chitanta', { id: receipt.id, data: { moneda: 'EUR' } });
    assert.deepEqual(edit, {
      ok: false,
      error: 'Moneda chitanței nu poate fi schimbată în EUR: chitanța plătește factura FCT-2, emisă în RON.',
    });
    const [invoiceNow] = await screen.invoke('list_invoices', { firmaId });
    assert.equal(invoiceNow.suma_incasata, 12.5);
  });

  test('the edit panel asks before typed text is dropped, by "×", a link or "Ieșire"; no keeps the text', async () => {
    const { screen, firmaId, partnerId, profile } = ctx;
    const invoice = await screen.invoke('create_invoice', {
      data: {
        firma_id: firmaId,
        partener_id: partnerId,
        seria: 'FCT',
        numar: 3,
        data_emitere: '2026-11-04',
        linii: [{ denumire: 'Servicii', cantitate: 1, pret_unitar: 50, cota_tva: '21' }],
      },
    });
    const receipt = await screen.invoke('create_chitanta', {
      data: {
        firma_id: firmaId,
        factura_id: invoice.id,
        data_emitere: '2026-11-05',
        platitor: 'BETA CONSULT SRL',
        suma: 10,
        moneda: 'RON',
        mod_plata: 'OP',
        alocari: [{ factura_id: invoice.id, suma_alocata: 10 }],
      },
    });
    const heading = `Încasare bancă #${receipt.numar}`;
    await screen.go(`/incasari/${receipt.id}`);
    await screen.waitForText(heading, 'h1');
    await screen.click(byText('button', 'Editare'));
    const panel = await screen.visible(By.css('[data-testid="receipt-edit"]'));
    await screen.type(By.css('#detaliu-platitor'), 'Plătitor scris de mână');

    const before = profile.dialogsShown().length;
    profile.scriptDialogs([
      { op: 'dialog:ask', answer: false },
      { op: 'dialog:ask', answer: false },
      { op: 'dialog:ask', answer: true },
    ]);
    const asked = (n) =>
      screen.driver.wait(() => profile.dialogsShown().length >= before + n, 15000, `question ${n} was not asked`);
    await panel.findElement(By.css('button[aria-label="Închide"]')).click();
    await asked(1);
    await screen.click(By.xpath(`//main//a[normalize-space(.)='FCT-3']`));
    await asked(2);
    // Both answered no: the receipt's screen and the typed text are still there.
    await screen.waitForText(heading, 'h1');
    assert.equal(await screen.value(By.css('#detaliu-platitor')), 'Plătitor scris de mână');

    await panel.findElement(By.xpath(".//button[normalize-space(.)='Ieșire']")).click();
    await asked(3);
    await screen.driver.wait(
      async () => (await screen.driver.findElements(By.css('[data-testid="receipt-edit"]'))).length === 0,
      15000,
      'the panel closes after yes',
    );
    const questions = profile.dialogsShown().slice(before);
    assert.deepEqual(
      questions.map((q) => [q.op, q.args.title, q.args.message]),
      Array(3).fill([
        'dialog:ask',
        'Modificări nesalvate',
        'Ai modificări nesalvate. Dacă ieși acum, se pierd. Ieși fără să salvezi?',
      ]),
    );
    assert.equal((await screen.invoke('get_chitanta', { id: receipt.id })).platitor, 'BETA CONSULT SRL');
  });
});
