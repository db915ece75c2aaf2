// What the proforma, receipt and invoice screens say about a document's state, in the real window: a cancelled
// proforma is listed cancelled and is never turned into an invoice; a payer's name retyped after a partner was picked
// pays nothing of that partner; an invoice of one ban with nothing received is still owed.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { EXE, command, ipc, Profile, reload, startApp } from './app.mjs';
import { Screen, WAIT, byText, inside } from './screen.mjs';

before(() => {
  assert.ok(existsSync(EXE), `no program at ${EXE}: build it first (or set QUORVANE_EXE)`);
});

/** An FCT invoice of one line at this price without VAT. */
function issueInvoice(driver, firmaId, partner, numar, price) {
  return command(driver, 'create_invoice', {
    data: {
      firma_id: firmaId,
      partener_id: partner.id,
      seria: 'FCT',
      numar,
      data_emitere: '2025-02-01',
      linii: [{ denumire: 'Servicii', cantitate: 1, pret_unitar: price, cota_tva: '0' }],
    },
  });
}

describe('document states on the real program', () => {
  const profile = new Profile();
  let app;
  let firma;
  let unu;

  before(async () => {
    app = await startApp(profile);
    const { driver } = app;
    await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
    firma = await command(driver, 'create_company', { data: { denumire: 'Alfa Consult SRL', cui: 'RO1234567' } });
    await command(driver, 'select_company', { id: firma.id });
    unu = await command(driver, 'create_partner', {
      data: { firma_id: firma.id, denumire: 'Client Unu SRL', cui: 'RO111' },
    });
    for (const [create, setDefault, text] of [
      ['create_serie_factura', 'set_serie_factura_implicita', 'FCT'],
      ['create_serie_proforma', 'set_serie_proforma_implicita', 'PF'],
      ['create_serie_chitanta', 'set_serie_implicita', 'CH'],
    ]) {
      const serie = await command(driver, create, { firmaId: firma.id, serie: text, numarStart: 1 });
      await command(driver, setDefault, { firmaId: firma.id, serieId: serie.id });
    }
    // The interface reads the active company when it loads.
    await reload(driver);
    await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
  });

  after(async () => {
    await app?.stop();
    profile.remove();
  });

  test('a cancelled proforma is listed "Anulată", offers no invoice, and the core refuses to invoice it', async () => {
    const { driver } = app;
    const proforma = (numar) =>
      command(driver, 'create_proforma', {
        data: {
          firma_id: firma.id,
          partener_id: unu.id,
          seria: 'PF',
          numar,
          data_emitere: '2025-02-01',
          linii: [{ denumire: 'Servicii', cantitate: 1, pret_unitar: 100, cota_tva: '21' }],
        },
      });
    const cancelled = await proforma(1);
    await proforma(2);
    await command(driver, 'anulare_proforma', { id: cancelled.id, motiv: 'Înlocuită' });

    const screen = new Screen(driver);
    await screen.navigate('Facturare', 'Proforme');
    const row = async (label) => screen.visible(By.css(`tr[data-proforma="${label}"]`));
    await driver.wait(async () => (await (await row('PF1')).getText()).includes('Anulată'), WAIT);
    assert.ok(!(await (await row('PF1')).getText()).includes('Activă'));
    assert.deepEqual(await (await row('PF1')).findElements(inside('button', 'Creare factură')), []);
    assert.ok((await (await row('PF2')).getText()).includes('Activă'));
    assert.equal((await (await row('PF2')).findElements(inside('button', 'Creare factură'))).length, 1);

    const refused = await ipc(driver, 'invoke', 'create_factura_din_proforma', {
      proformaId: cancelled.id,
      seriaFactura: 'FCT',
      numarFactura: 50,
    });
    assert.deepEqual(refused, {
      ok: false,
      error: 'Proforma este anulată și nu poate fi transformată în factură.',
    });
    const invoices = await command(driver, 'list_invoices', { firmaId: firma.id });
    assert.equal(
      invoices.some((i) => i.numar === 50),
      false,
    );
  });

  test('a payer retyped after picking a partner pays none of its invoices, and an invoice of 0,01 stays owed', async () => {
    const { driver } = app;
    const owed = await issueInvoice(driver, firma.id, unu, 1, 100);
    const cent = await issueInvoice(driver, firma.id, unu, 2, 0.01);
    await reload(driver);
    await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
    const screen = new Screen(driver);
    await screen.navigate('Facturare', 'Încasări');
    await screen.waitForText('Încasări', 'h1');
    await screen.click(byText('button', '+ Înregistrare încasare'));
    await screen.type(screen.byId('incasare-platitor'), 'Client Unu');
    await screen.click(By.xpath(`//ul[@role='listbox']/li[.//span[normalize-space(.)='Client Unu SRL']]`));
    assert.equal(await screen.value(screen.byId('incasare-cui')), 'RO111');
    await screen.type(screen.byId('incasare-suma'), '40');
    await driver.wait(
      async () =>
        (await screen.value(By.css('[data-testid="allocation-table"] input[aria-label="Sumă alocată FCT-1"]'))) ===
        '40,00',
      WAIT,
    );

    await screen.type(screen.byId('incasare-platitor'), 'Ion Popescu');
    await driver.wait(
      async () => (await driver.findElements(By.css('[data-testid="allocation-table"]'))).length === 0,
      WAIT,
      'the allocation table of the partner picked before is still shown',
    );
    assert.equal(await screen.value(screen.byId('incasare-cui')), '');
    await screen.click(byText('button', 'Emite'));
    await screen.visible(By.xpath(`//*[@role='status']/span[normalize-space(.)='Încasare înregistrată cu succes.']`));
    const receipt = (await command(driver, 'list_chitante', { firmaId: firma.id })).find(
      (r) => r.platitor === 'Ion Popescu',
    );
    assert.ok(receipt, 'no receipt of Ion Popescu');
    assert.equal(receipt.cui_platitor, null);
    assert.deepEqual(await command(driver, 'get_incasari_factura', { chitantaId: receipt.id }), []);

    // Both invoices are still owed in full, and the list says so of the one of 0,01 too.
    const unpaid = await command(driver, 'get_facturi_neplatite', { firmaId: firma.id });
    assert.deepEqual(unpaid.map((f) => [f.numar, f.rest_de_plata]).sort(), [
      [1, 100],
      [2, 0.01],
    ]);
    await screen.navigate('Facturare', 'Facturi');
    for (const invoice of [owed, cent]) {
      const row = await screen.visible(By.css(`tr[data-testid="invoice-row-${invoice.id}"]`));
      const text = await row.getText();
      assert.ok(text.includes('Neîncasată') && !text.includes('Încasată'), `invoice ${invoice.numar}: ${text}`);
    }
  });
});
