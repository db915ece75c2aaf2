// The import screen end to end: a spreadsheet of three invoices and one UBL invoice picked in the (scripted) open
// dialog are imported into the active company, and the lists show them at once.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, COMPANY_CUI, literal, startWithCompany, ublInvoice, WAIT } from './einvoicing.mjs';

const button = (label) => By.xpath(`//button[normalize-space(.)=${literal(label)}]`);

describe('import screen', () => {
  let ctx;
  before(async () => {
    ctx = await startWithCompany();
  });
  after(() => ctx?.stop());

  test('imports a CSV and a UBL file; the transmission list shows them; a failure shows in red', async () => {
    const { screen, profile, firmaId } = ctx;
    // Opened once so that its list is cached before the import: the import must refresh it.
    await screen.navigate('SPV ANAF', 'Transmitere');
    await screen.waitForText('Nu există facturi de transmis. Toate facturile au fost depuse.');

    await screen.go('/import');
    await screen.waitForText('Import facturi', 'h1');
    const csv = join(profile.dir, 'facturi.csv');
    writeFileSync(
      csv,
      'seria,numar,data_emitere,data_scadenta,denumire_produs,um,cantitate,pret_unitar,cota_tva\n' +
        'IMP,1,2026-10-01,,Servicii,BUC,1,100,21\n' +
        'IMP,2,2026-10-02,,Servicii,BUC,2,50,21\n' +
        'IMP,2,2026-10-02,,Transport,BUC,1,10,21\n' +
        'IMP,3,2026-10-03,,Licenta,BUC,1,300,21\n',
    );
    const xml = join(profile.dir, 'factura.xml');
    writeFileSync(
      xml,
      ublInvoice({
        id: 'UBL9',
        date: '2026-10-04',
        supplier: 'ALFA SOFTWARE SRL',
        supplierCui: `RO${COMPANY_CUI}`,
        customer: 'BETA CONSULT SRL',
        customerCui: 'RO30615466',
        amount: '121.00',
      }),
    );

    // A cancelled dialog changes nothing.
    profile.scriptDialogs([{ op: 'dialog:open', answer: null }]);
    await screen.click(button('Selectează fișier CSV/Excel'));
    await screen.driver.sleep(300);
    assert.equal((await screen.driver.findElements(By.css('[role="status"]'))).length, 0);

    profile.scriptDialogs([{ op: 'dialog:open', answer: csv }]);
    await screen.click(button('Selectează fișier CSV/Excel'));
    await screen.waitForMessage('Importate 3 facturi cu succes.');
    assert.equal(await (await screen.find(By.css('[role="status"]'))).getAttribute('data-tone'), 'blue');

    profile.scriptDialogs([{ op: 'dialog:open', answer: xml }]);
    await screen.click(button('Selectează fișier XML'));
    const imported = await screen.waitForMessage(/^Factura .+ importata cu succes\.$/);

    // The same invoice a second time is refused by the company's (series, number) rule.
    profile.scriptDialogs([{ op: 'dialog:open', answer: xml }]);
    await screen.click(button('Selectează fișier XML'));
    await screen.waitForMessage(/^Eroare import XML: Database error: UNIQUE constraint failed/);
    assert.equal(await (await screen.find(By.css('[role="status"]'))).getAttribute('data-tone'), 'red');

    const stored = await screen.invoke('list_invoices', { firmaId });
    assert.equal(stored.length, 4);
    const ubl = stored.find((i) => i.data_emitere === '2026-10-04');
    assert.equal(imported, `Factura ${ubl.seria}${ubl.numar} importata cu succes.`);

    await screen.click(button('Inapoi'));
    await screen.waitForText('Transmitere facturi', 'h1');
    await screen.driver.wait(
      async () => (await screen.driver.findElements(By.css('table tbody tr'))).length === 4,
      WAIT,
    );
    const numbers = await Promise.all(
      (await screen.driver.findElements(By.css('table tbody tr td:first-child'))).map((e) => e.getText()),
    );
    assert.deepEqual(numbers, ['IMP1', 'IMP2', 'IMP3', `${ubl.seria}${ubl.numar}`]);
  });
});
