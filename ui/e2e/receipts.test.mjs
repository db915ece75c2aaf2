// A receipt end to end: it pays only invoices in its own currency. The core refuses an allocation to an invoice of
// another currency, and the receipt's edit panel refuses a currency its paid invoices are not in, in Romanian, with
// nothing stored. A new payment's form shows the payer's unpaid invoices, as the core reads them, and pays them.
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

describe('a new payment over the payer’s unpaid invoices', () => {
  let ctx;
  before(async () => {
    ctx = await startWithCompany();
  });
  after(() => ctx?.stop());

  test('the form shows the picked payer’s unpaid invoices alone and spreads the amount over them, oldest first', async () => {
    const { screen, firmaId, partnerId } = ctx;
    const other = await screen.invoke('create_partner', {
      data: { firma_id: firmaId, denumire: 'GAMA TRANS SRL', cui: '40112233', tara: 'Romania' },
    });
    const invoice = (numar, partener_id, data_emitere, pret_unitar) =>
      screen.invoke('create_invoice', {
        data: {
          firma_id: firmaId,
          partener_id,
          seria: 'FCT',
          numar,
          data_emitere,
          moneda: 'RON',
          linii: [{ denumire: 'Servicii', cantitate: 1, pret_unitar, cota_tva: '21' }],
        },
      });
    const paid = await invoice(10, partnerId, '2026-10-01', 100);
    const oldest = await invoice(11, partnerId, '2026-10-02', 100);
    await invoice(12, other.id, '2026-10-03', 100);
    const newest = await invoice(13, partnerId, '2026-10-04', 200);
    await screen.invoke('create_chitanta', {
      data: {
        firma_id: firmaId,
        data_emitere: '2026-10-05',
        platitor: 'BETA CONSULT SRL',
        suma: 121,
        mod_plata: 'OP',
        alocari: [{ factura_id: paid.id, suma_alocata: 121 }],
      },
    });
    const serie = await screen.invoke('create_serie_chitanta', { firmaId, serie: 'CH', numarStart: 1 });
    await screen.invoke('set_serie_implicita', { firmaId, serieId: serie.id });

    await screen.navigate('Facturare', 'Încasări');
    await screen.click(byText('button', '+ Înregistrare încasare'));
    await screen.type(By.css('#incasare-platitor'), 'beta');
    await screen.click(By.xpath('//li[@role="option"][span[normalize-space(.)="BETA CONSULT SRL"]]'));
    const table = await screen.visible(By.css('[data-testid="allocation-table"]'));
    await screen.driver.wait(
      async () => (await table.findElements(By.css('tbody tr[data-invoice]'))).length === 2,
      15000,
    );
    const shown = await Promise.all(
      (await table.findElements(By.css('tbody tr[data-invoice]'))).map((r) => r.getAttribute('data-invoice')),
    );
    // Neither the paid invoice nor another customer's.
    assert.deepEqual(shown, ['FCT-11', 'FCT-13']);

    await screen.type(By.css('#incasare-suma'), '150');
    await screen.driver.wait(
      async () => (await screen.value(By.css('[aria-label="Sumă alocată FCT-13"]'))) === '29,00',
      15000,
    );
    assert.equal(await screen.value(By.css('[aria-label="Sumă alocată FCT-11"]')), '121,00');
    await screen.click(byText('button', 'Emite'));
    await screen.waitForText('Încasare înregistrată cu succes.', 'span');

    const [receipt] = (await screen.invoke('list_chitante', { firmaId })).filter((r) => r.serie === 'CH');
    assert.equal(receipt.platitor, 'BETA CONSULT SRL');
    assert.deepEqual(
      (await screen.invoke('get_incasari_factura', { chitantaId: receipt.id })).map((a) => [
        a.factura_id,
        a.suma_alocata,
      ]),
      [
        [oldest.id, 121],
        [newest.id, 29],
      ],
    );
    const left = await screen.invoke('get_facturi_neplatite', { firmaId, query: { partener_id: partnerId } });
    assert.deepEqual(
      left.rows.map((f) => [f.numar, f.rest_de_plata]),
      [[13, 213]],
    );
  });
});
