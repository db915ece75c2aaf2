// The import screen end to end: a spreadsheet of three invoices and one UBL invoice picked in the (scripted) open
// dialog are imported into the active company, and the lists show them at once; a CSV as spreadsheet programs
// with Romanian settings write it is read as meant, and a file with a row that cannot be imported as written
// stores nothing and says which row.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, COMPANY_CUI, ipc, literal, startWithCompany, ublInvoice, WAIT } from './einvoicing.mjs';

// SheetJS, installed with the fixture tools, writes the test workbooks.
const SHEETJS = join(import.meta.dirname, '..', '..', 'tools', 'fixtures', 'node_modules', 'xlsx');

// The offline e-invoice checks beside the repository (../shared), unless given elsewhere.
const VALIDATE_UBL =
  process.env.VALIDATE_UBL ?? resolve(import.meta.dirname, '..', '..', '..', 'shared', 'judges', 'validate-ubl');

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
    await screen.waitForMessage(
      'Eroare import XML: Fișierul conține o factură cu o serie și un număr pe care firma le are deja. Nimic nu a fost importat.',
    );
    assert.equal(await (await screen.find(By.css('[role="status"]'))).getAttribute('data-tone'), 'red');

    // A file saved in another encoding is told in Romanian first; the reader's own words follow as the detail.
    const latin = join(profile.dir, 'factura-latin2.xml');
    writeFileSync(latin, Buffer.from('<?xml version="1.0"?><Invoice><cbc:Note>\xba</cbc:Note></Invoice>', 'latin1'));
    profile.scriptDialogs([{ op: 'dialog:open', answer: latin }]);
    await screen.click(button('Selectează fișier XML'));
    await screen.waitForMessage(
      'Eroare import XML: Fișierul nu este text UTF-8 (a fost salvat cu altă codificare); salvați-l cu codificarea ' +
        'UTF-8 și încercați din nou. (detaliu tehnic: IO error: stream did not contain valid UTF-8)',
    );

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

  test('a ";" CSV with decimal commas is imported whole; a row that cannot be read stores nothing', async () => {
    const { screen, profile, firmaId } = ctx;
    await screen.go('/import');
    await screen.waitForText('Import facturi', 'h1');
    const importFile = async (path) => {
      profile.scriptDialogs([{ op: 'dialog:open', answer: path }]);
      await screen.click(button('Selectează fișier CSV/Excel'));
    };
    const header = 'seria;numar;data_emitere;data_scadenta;denumire_produs;um;cantitate;pret_unitar;cota_tva\r\n';
    const storedCount = async () => (await screen.invoke('list_invoices', { firmaId })).length;
    const before = await storedCount();

    const ro = join(profile.dir, 'facturi-ro.csv');
    writeFileSync(
      ro,
      header +
        'RO;1;2026-10-05;;Consultanta, octombrie;ORA;2,5;1.250,50;21\r\n' +
        'RO;1;2026-10-05;;Transport;BUC;1;99,99;21\r\n' +
        'RO;2;2026-10-06;;Licenta;BUC;1;300;21\r\n',
    );
    await importFile(ro);
    await screen.waitForMessage('Importate 2 facturi cu succes.');
    const stored = await screen.invoke('list_invoices', { firmaId });
    const ro1 = stored.find((i) => i.seria === 'RO' && i.numar === 1);
    const lines = (await screen.invoke('get_invoice', { id: ro1.id })).lines;
    assert.deepEqual(
      lines.map((l) => [l.denumire, l.cantitate, l.pret_unitar, l.valoare_linie]),
      [
        ['Consultanta, octombrie', 2.5, 1250.5, 3126.25],
        ['Transport', 1, 99.99, 99.99],
      ],
    );

    const bad = join(profile.dir, 'facturi-gresite.csv');
    writeFileSync(
      bad,
      header + 'RO;3;2026-10-07;;Servicii;BUC;1;10;21\r\n' + 'RO;4;2026-10-07;;Servicii;BUC;doi;10;21\r\n',
    );
    await importFile(bad);
    await screen.waitForMessage('Eroare import: Rândul 3, coloana cantitate: „doi” nu este un număr.');
    assert.equal(await (await screen.find(By.css('[role="status"]'))).getAttribute('data-tone'), 'red');
    assert.equal(await storedCount(), before + 2);
  });

  // A sheet names no customer: the invoice is stored without one, shown as needing it, and gives no e-invoice until
  // the editor gives it one; then its e-invoice passes the offline check.
  test('an imported invoice needs its client before its e-invoice, then passes the offline check', async (t) => {
    const { screen, profile, firmaId } = ctx;
    await screen.go('/import');
    await screen.waitForText('Import facturi', 'h1');
    const csv = join(profile.dir, 'fara-client.csv');
    writeFileSync(
      csv,
      'seria,numar,data_emitere,data_scadenta,denumire_produs,um,cantitate,pret_unitar,cota_tva\n' +
        'NC,1,2026-10-08,2026-11-07,Servicii,BUC,1,100,21\n',
    );
    profile.scriptDialogs([{ op: 'dialog:open', answer: csv }]);
    await screen.click(button('Selectează fișier CSV/Excel'));
    await screen.waitForMessage('Importate 1 factură cu succes.');
    const stored = await screen.invoke('list_invoices', { firmaId });
    const { id } = stored.find((i) => i.seria === 'NC' && i.numar === 1);
    const refusal = 'O factură nu poate fi emisă fără client. Alegeți clientul facturii.';

    // Screens draw their rows again as their data arrives: texts are read, and clicks made, on the element found afresh.
    const textOf = (css) =>
      screen.driver.executeScript(`return document.querySelector(arguments[0])?.textContent ?? null;`, css);
    const clickAfresh = (locator) =>
      screen.driver.wait(
        () =>
          screen.click(locator).then(
            () => true,
            (e) => (e.name === 'StaleElementReferenceError' ? false : Promise.reject(e)),
          ),
        WAIT,
      );

    // The list names what it lacks and leads to the editor.
    await screen.navigate('Facturare', 'Facturi');
    const needs = `[data-testid="invoice-row-${id}"] [data-testid="needs-client"]`;
    await screen.driver.wait(async () => (await textOf(needs)) === 'Fără client — alegeți-l', WAIT, 'the list');
    assert.equal(
      await screen.driver.executeScript(`return document.querySelector(arguments[0]).getAttribute('href');`, needs),
      `/factura/${id}/editare`,
    );

    // The detail's "Generare XML" is refused with the editor's own words, and writes nothing.
    await screen.go(`/factura/${id}`);
    await screen.driver.wait(async () => (await textOf('main h1')) === 'Factură NC1', WAIT, 'the detail');
    await screen.driver.wait(
      async () =>
        (await textOf('[data-testid="needs-client"]'))?.startsWith(
          'Factura nu are client. Alegeți clientul în editor înainte de a genera XML-ul.',
        ),
      WAIT,
      'the hint on the detail',
    );
    await clickAfresh(button('Generare XML'));
    await screen.driver.wait(
      async () => (await textOf('[data-testid="detail-message"] span')) === `Eroare generare XML: ${refusal}`,
      WAIT,
      'the refusal on the detail',
    );
    const ipcRefusal = await ipc(screen.driver, 'invoke', 'generate_xml', { id });
    assert.deepEqual(ipcRefusal, { ok: false, error: refusal });
    assert.equal((await screen.invoke('get_invoice', { id })).invoice.xml_path, null);

    // The hint's link opens the editor, where the client is chosen; the save writes and checks the e-invoice.
    await clickAfresh(By.xpath(`//*[@data-testid="needs-client"]//a[normalize-space(.)='Alegeți clientul']`));
    await screen.driver.wait(async () => (await textOf('main h1')) === 'Editare factura', WAIT, 'the editor');
    await screen.driver.wait(
      async () => (await screen.value(By.id('factura-numar'))) === '1',
      WAIT,
      'the stored invoice',
    );
    await screen.type(By.id('factura-client'), 'beta');
    await clickAfresh(By.xpath(`//ul[@role='listbox']/li[starts-with(normalize-space(.), 'BETA CONSULT SRL')]`));
    await clickAfresh(button('Salvează modificările'));
    await screen.driver.wait(
      async () => new URL(await screen.driver.getCurrentUrl()).pathname === `/factura/${id}`,
      WAIT,
      'the detail after the save',
    );
    const { invoice } = await screen.invoke('get_invoice', { id });
    assert.equal(invoice.partener_denumire, 'BETA CONSULT SRL');
    assert.ok(invoice.xml_path, 'the e-invoice is written once the client is chosen');
    assert.deepEqual(await screen.driver.findElements(By.css('[data-testid="needs-client"]')), []);
    if (!existsSync(VALIDATE_UBL)) {
      t.skip(`the offline UBL checker is absent (${VALIDATE_UBL})`);
      return;
    }
    const checked = mkdtempSync(join(profile.dir, 'ubl-'));
    copyFileSync(invoice.xml_path, join(checked, 'factura.xml'));
    execFileSync(VALIDATE_UBL, [checked], { encoding: 'utf8' });
  });

  // A workbook of two kilobytes whose one cell lies on the sheet's last row: one row, named, not a million lines;
  // the window answers on. Without SheetJS to write the workbook the test is reported skipped, never passed.
  test(
    'a workbook whose one cell lies on the last row names that row and stores nothing',
    { skip: existsSync(SHEETJS) ? false : 'SheetJS is not installed (npm ci --prefix tools/fixtures)' },
    async () => {
      const { screen, profile, firmaId } = ctx;
      await screen.go('/import');
      await screen.waitForText('Import facturi', 'h1');
      const before = (await screen.invoke('list_invoices', { firmaId })).length;
      const header = 'seria;numar;data_emitere;data_scadenta;denumire_produs;um;cantitate;pret_unitar;cota_tva';
      const XLSX = createRequire(import.meta.url)(SHEETJS);
      const sheet = XLSX.utils.aoa_to_sheet([header.split(';')]);
      sheet['A1048576'] = { t: 's', v: 'x' };
      sheet['!ref'] = 'A1:I1048576';
      const book = XLSX.utils.book_new();
      XLSX.utils.book_append_sheet(book, sheet, 'Facturi');
      const far = join(profile.dir, 'rand-departe.xlsx');
      XLSX.writeFile(book, far);
      profile.scriptDialogs([{ op: 'dialog:open', answer: far }]);
      await screen.click(button('Selectează fișier CSV/Excel'));
      await screen.waitForMessage('Eroare import: Rândul 1048576, coloana numar (B): lipsește numărul facturii.');
      assert.equal((await screen.invoke('list_invoices', { firmaId })).length, before);
    },
  );
});
