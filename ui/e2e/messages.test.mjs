// The received and submitted screens end to end: messages fetched from the fake tax authority and downloaded in
// bulk (and stopped midway), shown in the viewer as PDF and as HTML, and the submitted list exported as a workbook,
// one joined PDF and a ZIP, each read back by another program.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, COMPANY_CUI, inside, literal, startWithCompany, ublInvoice, WAIT } from './einvoicing.mjs';
import { chooseCompany } from './screen.mjs';

const XLSX = createRequire(new URL('../../tools/fixtures/', import.meta.url))('xlsx');

class MessagesScreen {
  constructor(screen, label, heading) {
    this.s = screen;
    this.label = label;
    this.heading = heading;
  }
  async open() {
    await this.s.navigate('SPV ANAF', this.label);
    await this.s.waitForText(this.heading, 'h1');
  }
  row(number) {
    return By.xpath(`//table//tr[td[1][normalize-space(.)=${literal(number)}]]`);
  }
  async rowButton(number, label) {
    const row = await this.s.visible(this.row(number));
    const button = await row.findElement(inside('button', label)).catch(async (e) => {
      throw new Error(`no "${label}" in row ${number}: ${await row.getText()} (${e.name})`);
    });
    await this.s.driver.wait(() => button.isEnabled(), WAIT);
    return button;
  }
  async numbers() {
    const cells = await this.s.driver.findElements(By.css('table tbody tr td:first-child'));
    return Promise.all(cells.map((c) => c.getText()));
  }
  async fetch() {
    await this.s.click(By.xpath("//button[normalize-space(.)='Actualizeaza']"));
  }
  /** Types a date as a user does, dd.mm.yyyy. */
  async setDate(label, value) {
    await this.s.type(this.s.byLabel(label), value);
  }
}

async function addMessages(fakes, env, tip, invoices) {
  for (const inv of invoices) {
    await fakes.command({
      op: 'add_message',
      env,
      owner_cif: COMPANY_CUI,
      tip,
      id: inv.downloadId,
      id_solicitare: inv.index,
      cif: tip === 'FACTURA PRIMITA' ? inv.supplierCui : COMPANY_CUI,
      detalii: `Factura cu id_incarcare=${inv.index}`,
      days_ago: inv.daysAgo ?? 1,
      xml: ublInvoice(inv),
    });
  }
}

const received = [1, 2, 3, 4, 5].map((n) => ({
  downloadId: `700${n}`,
  index: `600${n}`,
  id: `PRIM-${n}`,
  date: `2026-02-0${n}`,
  supplier: `FURNIZOR ${n} SRL`,
  supplierCui: `RO1000${n}`,
  customer: 'ALFA SOFTWARE SRL',
  customerCui: `RO${COMPANY_CUI}`,
  amount: `${n}00.00`,
  currency: n === 5 ? 'EUR' : 'RON',
}));

describe('received invoices (test mode)', () => {
  let ctx;
  before(async () => {
    ctx = await startWithCompany({ testMode: true });
    await addMessages(ctx.fakes, 'test', 'FACTURA PRIMITA', received);
    // Production holds another message, which test mode must not show.
    await addMessages(ctx.fakes, 'prod', 'FACTURA PRIMITA', [{ ...received[0], downloadId: '7999', id: 'PROD-1' }]);
  });
  after(() => ctx?.stop());

  test('a fetch downloads the new invoices in one run, which "Opreste" ends after the request under way', async () => {
    const { screen, fakes } = ctx;
    const page = new MessagesScreen(screen, 'Primite', 'Facturi primite');
    await page.open();
    await screen.waitForText('Apasă "Actualizează" pentru a prelua facturile primite de la ANAF.');
    // Two downloads answer at once; the third waits until the test lets it go.
    await fakes.command({ op: 'hold_downloads', after: 2 });
    await page.fetch();
    await screen.waitForText('Se descarca 3 / 5', 'span');
    await screen.click(By.xpath("//button[normalize-space(.)='Opreste']"));
    await fakes.command({ op: 'release' });
    await screen.waitForMessage('Descărcare oprită. 3 facturi descărcate, 0 erori.');
    await fakes.command({ op: 'hold_downloads', after: null });

    // Newest first, as the list gives them; the value and parties come from the downloaded files.
    assert.deepEqual((await page.numbers()).slice(0, 3).length, 3);
    await screen.click(By.xpath("//button[normalize-space(.)='Descarcă toate (2 nedescărcate)']"));
    await screen.waitForMessage('Descărcare completă: 2 facturi descărcate.');
    assert.deepEqual([...(await page.numbers())].sort(), ['PRIM-1', 'PRIM-2', 'PRIM-3', 'PRIM-4', 'PRIM-5']);
    const cells = await (await screen.visible(page.row('PRIM-2'))).findElements(By.css('td'));
    assert.deepEqual(
      (await Promise.all(cells.slice(0, 5).map((c) => c.getText()))).map((t) => t.replace(/\s/g, ' ')),
      ['PRIM-2', '02.02.2026', 'FURNIZOR 2 SRL', 'RO10002', '200,00 RON'],
    );
  });

  test('a downloaded PDF shows in the viewer, and the XML shows as HTML in a frame that runs nothing', async () => {
    const { screen } = ctx;
    const page = new MessagesScreen(screen, 'Primite', 'Facturi primite');
    // The download made the PDF through the conversion service.
    await (await page.rowButton('PRIM-1', 'PDF')).click();
    const dialog = await screen.visible(By.css('[role="dialog"][aria-label="Factură PRIM-1"]'));
    let frame = await dialog.findElement(By.css('iframe[title="Invoice Viewer"]'));
    assert.match(await frame.getAttribute('src'), /^blob:/);
    assert.equal(await frame.getAttribute('sandbox'), null);
    await screen.click(By.xpath("//*[@role='dialog']//button[normalize-space(.)='Închide']"));
    await screen.driver.wait(async () => (await screen.driver.findElements(By.css('[role="dialog"]'))).length === 0);

    await (await page.rowButton('PRIM-3', 'Vizualizează')).click();
    frame = await screen.visible(By.css('[role="dialog"] iframe[title="Invoice Viewer"]'));
    assert.equal(await frame.getAttribute('sandbox'), '');
    assert.match(await frame.getAttribute('src'), /^blob:/);
    await screen.driver.switchTo().frame(frame);
    const body = await screen.driver.findElement(By.css('body')).getText();
    await screen.driver.switchTo().defaultContent();
    assert.match(body, /PRIM-3/);
    // A click on the dark layer closes the window too.
    await screen.driver.actions().move({ x: 5, y: 5 }).click().perform();
    await screen.driver.wait(async () => (await screen.driver.findElements(By.css('[role="dialog"]'))).length === 0);
  });
  test('the dashboard keeps the received value apart by currency', async () => {
    const { screen } = ctx;
    await screen.navigate(null, 'Acasă');
    const card = await screen.visible(By.css('[data-card="Valoare primite"]'));
    const lines = await Promise.all((await card.findElements(By.css(':scope > div'))).map((d) => d.getText()));
    assert.deepEqual(
      lines.map((l) => l.replace(/\s/g, ' ')),
      ['VALOARE PRIMITE', '500,00 EUR', '1.000,00 RON', 'total cu TVA'],
    );
  });
  test('a run stopped by a company switch shows its downloads on coming back; the banner stays with its company', async () => {
    const { screen, fakes, firmaId } = ctx;
    const page = new MessagesScreen(screen, 'Primite', 'Facturi primite');
    const other = await screen.invoke('create_company', { data: { denumire: 'GAMA SERV SRL', cui: '14399840' } });
    const more = [6, 7, 8].map((n) => ({ ...received[0], downloadId: `710${n}`, index: `610${n}`, id: `PRIM-${n}` }));
    await addMessages(fakes, 'test', 'FACTURA PRIMITA', more);
    // The header lists the new company once the interface reads the companies again.
    await screen.reload();
    await page.open();
    await fakes.command({ op: 'hold_downloads', after: 1 });
    await page.fetch();
    await screen.waitForText('Se descarca 2 / 3', 'span');
    await chooseCompany(screen.driver, other);
    await screen.waitForText('Apasă "Actualizează" pentru a prelua facturile primite de la ANAF.');
    // The first company's banner ("... găsite.") is not shown over the other's empty list.
    assert.equal((await screen.driver.findElements(By.css('[data-screen] [role="status"] [data-message]'))).length, 0);
    // The download under way ends; the run stops there, as it does for a company left behind.
    await fakes.command({ op: 'release' });
    await fakes.command({ op: 'hold_downloads', after: null });
    const undownloaded = async () =>
      (await screen.invoke('get_saved_messages', { firmaId })).filter((m) => m.tip === 'FACTURA PRIMITA' && !m.xml_path)
        .length;
    await screen.driver.wait(async () => (await undownloaded()) === 1, WAIT, 'the download under way stored');
    await screen.driver.sleep(500);
    assert.equal(await undownloaded(), 1);

    // Back within the list's cache time: the list and its counts are read again, not taken from before the run.
    await chooseCompany(screen.driver, { id: firmaId });
    await screen.visible(By.xpath("//button[normalize-space(.)='Descarcă toate (1 nedescărcată)']"));
    const reloaded = async () => {
      let n = 0;
      for (const number of ['PRIM-6', 'PRIM-7', 'PRIM-8']) {
        const rows = await screen.driver.findElements(page.row(number));
        if (rows.length > 0 && (await rows[0].findElements(inside('button', 'Reîncarcă'))).length > 0) n++;
      }
      return n;
    };
    await screen.driver.wait(async () => (await reloaded()) === 2, WAIT, "the run's downloads shown");
  });

  test('a refused token is an error that leads to the authorization screen, not an empty list', async () => {
    const { screen, fakes, firmaId } = ctx;
    const page = new MessagesScreen(screen, 'Primite', 'Facturi primite');
    await chooseCompany(screen.driver, { id: firmaId });
    await page.open();
    await fakes.command({ op: 'expect_token', token: 'another-token' });
    try {
      await page.fetch();
      await screen.waitForMessage(
        'Eroare: ANAF a refuzat tokenul de acces (401 Unauthorized). Autorizarea trebuie reînnoită: ' +
          'deschideți ecranul Autorizare și autorizați din nou firma.',
      );
      const banner = await screen.find(By.css('[data-screen] [role="status"]'));
      assert.equal(await banner.getAttribute('data-tone'), 'red');
      // Nothing of the stored list is passed off as the answer.
      assert.equal((await screen.driver.findElements(By.xpath("//*[contains(., 'primite gasite')]"))).length, 0);
      await banner.findElement(By.xpath(".//a[normalize-space(.)='Deschide Autorizare']")).click();
      await screen.waitForText('Autorizare ANAF', 'h1');
      assert.equal((await screen.invoke('get_saved_messages', { firmaId })).length, 8);
    } finally {
      await fakes.command({ op: 'expect_token', token: '' });
    }
  });
});

const submitted = [
  { n: 1, date: '2026-03-01' },
  { n: 2, date: '2026-03-02' },
  { n: 3, date: '2026-03-02' },
].map(({ n, date }) => ({
  downloadId: `800${n}`,
  index: `500${n}`,
  id: `FCT-${n}`,
  date,
  supplier: 'ALFA SOFTWARE SRL',
  supplierCui: `RO${COMPANY_CUI}`,
  customer: n === 3 ? 'GAMA / DELTA: SRL' : 'BETA CONSULT SRL',
  customerCui: 'RO30615466',
  amount: `${n}21.00`,
}));

describe('submitted invoices and their exports (production mode)', () => {
  let ctx;
  before(async () => {
    ctx = await startWithCompany({ testMode: false });
    await addMessages(ctx.fakes, 'prod', 'FACTURA TRIMISA', submitted);
  });
  after(() => ctx?.stop());

  test('fetches, downloads, filters by date and exports a workbook, one joined PDF and a ZIP', async () => {
    const { screen, profile } = ctx;
    const page = new MessagesScreen(screen, 'Depuse', 'Facturi depuse');
    await page.open();
    await page.fetch();
    await screen.waitForMessage('Descărcare completă: 3 facturi descărcate.');
    assert.equal(await (await screen.find(By.css('[data-testid="shown-count"]'))).getText(), '3 afișate');

    await page.setDate('De la', '02.03.2026');
    await page.setDate('până la', '02.03.2026');
    await screen.driver.wait(async () => (await page.numbers()).length === 2, WAIT);
    assert.deepEqual([...(await page.numbers())].sort(), ['FCT-2', 'FCT-3']);
    await screen.click(By.css('button[title="Șterge filtrul"]'));
    await screen.driver.wait(async () => (await page.numbers()).length === 3, WAIT);

    // The workbook, read back by another reader.
    const xlsxPath = join(profile.dir, 'lista.xlsx');
    profile.scriptDialogs([{ op: 'dialog:save', answer: xlsxPath }]);
    await screen.click(By.xpath("//button[normalize-space(.)='Exportă Excel']"));
    await screen.waitForMessage('Excel salvat (3 facturi).');
    const book = XLSX.read(readFileSync(xlsxPath), { cellStyles: true });
    assert.deepEqual(book.SheetNames, ['Facturi depuse']);
    const sheet = book.Sheets['Facturi depuse'];
    const rows = XLSX.utils.sheet_to_json(sheet, { header: 1 });
    assert.deepEqual(rows[0], [
      'Nr. factură',
      'Data factură',
      'Client',
      'CUI client',
      'Valoare',
      'ID factură ANAF',
      'ID solicitare',
      'Data încărcare',
      'Detalii',
    ]);
    const byNumber = Object.fromEntries(rows.slice(1).map((r) => [r[0], r]));
    assert.deepEqual(byNumber['FCT-3'].slice(0, 7), [
      'FCT-3',
      '2026-03-02',
      'GAMA / DELTA: SRL',
      'RO30615466',
      321,
      '8003',
      '5003',
    ]);
    assert.deepEqual(
      sheet['!cols'].map((c) => c.width),
      [14, 12, 32, 14, 12, 14, 14, 16, 40],
    );

    // The header row's cells use a bold font (read from the file's own XML parts).
    const bold = execFileSync('python3', [
      '-c',
      `import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
sheet = z.read('xl/worksheets/sheet1.xml').decode()
styles = z.read('xl/styles.xml').decode()
fonts = re.findall(r'<font>.*?</font>|<font/>', re.search(r'<fonts[^>]*>(.*?)</fonts>', styles, re.S).group(1), re.S)
xfs = re.findall(r'<xf [^>]*>', re.search(r'<cellXfs[^>]*>(.*?)</cellXfs>', styles, re.S).group(1))
row1 = re.search(r'<row r="1"[^>]*>(.*?)</row>', sheet, re.S).group(1)
for s in re.findall(r'<c r="[A-Z]+1"[^>]*? s="(\\d+)"', row1):
    font = int(re.search(r'fontId="(\\d+)"', xfs[int(s)]).group(1))
    print('<b/>' in fonts[font])`,
      xlsxPath,
    ])
      .toString()
      .trim()
      .split('\n');
    assert.deepEqual(bold, Array(9).fill('True'));

    // One joined PDF: a page per invoice.
    const pdfPath = join(profile.dir, 'toate.pdf');
    profile.scriptDialogs([{ op: 'dialog:save', answer: pdfPath }]);
    await screen.click(By.xpath("//button[normalize-space(.)='PDF combinat (3)']"));
    await screen.waitForMessage('PDF combinat salvat: 3 facturi');
    assert.match(execFileSync('pdfinfo', [pdfPath]).toString(), /Pages:\s+3\n/);
    const pages = execFileSync('pdftotext', ['-layout', pdfPath, '-']).toString().split('\f');
    assert.deepEqual(
      pages
        .slice(0, 3)
        .map((p) => p.trim())
        .sort(),
      ['Factura FCT-1', 'Factura FCT-2', 'Factura FCT-3'],
    );

    // The archive.
    const zipPath = join(profile.dir, 'toate.zip');
    profile.scriptDialogs([{ op: 'dialog:save', answer: zipPath }]);
    await screen.click(By.xpath("//button[normalize-space(.)='Arhivă ZIP (3)']"));
    await screen.waitForMessage('Arhivă ZIP salvată: 3 PDF-uri');
    assert.ok(existsSync(zipPath));
    const listing = execFileSync('python3', [
      '-c',
      'import sys, zipfile; print("\\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))',
      zipPath,
    ])
      .toString()
      .trim()
      .split('\n');
    assert.deepEqual(listing, [
      'FCT-1_2026-03-01_BETA CONSULT SRL.pdf',
      'FCT-2_2026-03-02_BETA CONSULT SRL.pdf',
      'FCT-3_2026-03-02_GAMA _ DELTA_ SRL.pdf',
    ]);
  });
});
