// The transmission screen end to end: invoices sent to the fake tax authority in one action and followed to their
// verdict, in production mode and in test mode.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { By, createInvoice, inside, startWithCompany, WAIT } from './einvoicing.mjs';

class TransmitScreen {
  constructor(screen) {
    this.s = screen;
  }
  async open() {
    await this.s.navigate('SPV ANAF', 'Transmitere');
    await this.s.waitForText('Transmitere facturi', 'h1');
  }
  row(number) {
    return By.xpath(`//table//tr[td[1][normalize-space(.)='${number}']]`);
  }
  async button(number, label) {
    const row = await this.s.visible(this.row(number));
    return row.findElement(inside('button', label));
  }
  async menu(number) {
    const row = await this.s.visible(this.row(number));
    await row.findElement(By.css('button[aria-label="Acțiuni"]')).click();
    const menu = await this.s.visible(By.css('[role="menu"]'));
    return Promise.all((await menu.findElements(By.css('[role="menuitem"]'))).map((e) => e.getText()));
  }
  async closeMenu(number) {
    const row = await this.s.visible(this.row(number));
    await row.findElement(By.css('button[aria-label="Acțiuni"]')).click();
    await this.s.driver.wait(
      async () => (await this.s.driver.findElements(By.css('[role="menu"]'))).length === 0,
      WAIT,
    );
  }
  async choose(number, entry) {
    const entries = await this.menu(number);
    assert.ok(entries.includes(entry), `${entry} not offered: ${entries}`);
    await this.s.click(By.xpath(`//*[@role="menu"]//*[@role="menuitem"][normalize-space(.)='${entry}']`));
  }
}

for (const testMode of [false, true]) {
  const env = testMode ? 'test' : 'prod';
  describe(`transmission in ${testMode ? 'test' : 'production'} mode`, () => {
    let ctx;
    before(async () => {
      ctx = await startWithCompany({ testMode });
    });
    after(() => ctx?.stop());

    test('sends an invoice in one action and follows it to "Depusă"; a second send is never offered', async () => {
      const { screen, firmaId, partnerId, fakes } = ctx;
      await createInvoice(screen, firmaId, partnerId, { numar: 1, data: '2026-11-02' });
      await screen.reload();
      const page = new TransmitScreen(screen);
      await page.open();
      assert.equal(await (await page.button('FCT1', 'Transmite')).isEnabled(), true);
      // Without XML the menu offers neither validation nor upload.
      assert.deepEqual(await page.menu('FCT1'), ['Generare XML', 'Editare', 'Șterge']);
      await page.closeMenu('FCT1');

      await (await page.button('FCT1', 'Transmite')).click();
      await screen.waitForMessage('Transmis cu succes! Index: 5001');
      const { uploads } = await fakes.command({ op: 'uploads' });
      assert.deepEqual(
        uploads.map((u) => [u.env, u.index]),
        [[env, '5001']],
      );

      // Held by the tax authority: no new upload, only the status check.
      await screen.visible(By.xpath(`//table//tr[td[1]='FCT1']//td[5][normalize-space(.)='Încărcată']`));
      assert.equal(await (await page.button('FCT1', 'Re-transmite')).isEnabled(), false);
      assert.deepEqual(await page.menu('FCT1'), ['Verificare stare']);
      await page.closeMenu('FCT1');
      await page.choose('FCT1', 'Verificare stare');
      await screen.waitForMessage('Stare: in prelucrare');
      await page.choose('FCT1', 'Verificare stare');
      await screen.waitForMessage('Stare: ok');
      // Accepted: it leaves the list.
      await screen.waitForText('Nu există facturi de transmis. Toate facturile au fost depuse.');
      const [stored] = await screen.invoke('list_invoices', { firmaId });
      assert.equal(stored.status_depunere, 'depusa');
      assert.equal((await fakes.command({ op: 'uploads' })).uploads.length, 1);
    });

    test("an invalid XML stops the send before the upload; a refused upload shows the tax authority's text", async () => {
      const { screen, firmaId, partnerId, fakes } = ctx;
      // The series numbers them 2 and 3.
      await createInvoice(screen, firmaId, partnerId, { numar: 2, data: '2026-11-05' });
      await createInvoice(screen, firmaId, partnerId, { numar: 3, data: '2026-11-05' });
      await screen.reload();
      const page = new TransmitScreen(screen);
      await page.open();
      // Same date: the higher number first.
      const numbers = await Promise.all(
        (await screen.driver.findElements(By.css('table tbody tr td:first-child'))).map((e) => e.getText()),
      );
      assert.deepEqual(numbers, ['FCT3', 'FCT2']);

      await fakes.command({ op: 'validation', stare: 'nok', messages: ['FailedAssert: [BR-CO-15] total greșit'] });
      await (await page.button('FCT2', 'Transmite')).click();
      await screen.waitForMessage(/^Validare eșuată: .*\[BR-CO-15\] total greșit/);
      assert.equal((await fakes.command({ op: 'uploads' })).uploads.length, 1);

      await fakes.command({ op: 'validation', stare: 'ok', messages: [] });
      await fakes.command({ op: 'reject_uploads', message: 'Fisierul transmis nu este valid' });
      // The XML now exists, so the menu offers the single steps.
      await page.choose('FCT2', 'Upload ANAF');
      await screen.waitForMessage(/Fisierul transmis nu este valid/);
      await fakes.command({ op: 'reject_uploads', message: '' });

      // Deleting asks first; a "no" keeps the invoice.
      const asked = ctx.profile.dialogsShown().length;
      ctx.profile.scriptDialogs([{ op: 'dialog:ask', answer: false }]);
      await page.choose('FCT3', 'Șterge');
      await screen.driver.wait(() => ctx.profile.dialogsShown().length > asked, WAIT, 'no question was asked');
      await screen.settled();
      assert.ok(
        (await screen.invoke('list_invoices', { firmaId })).some((i) => i.numar === 3),
        'FCT3 kept',
      );
      await screen.visible(page.row('FCT3'));
      ctx.profile.scriptDialogs([{ op: 'dialog:ask', answer: true }]);
      await page.choose('FCT3', 'Șterge');
      await screen.waitForMessage('Factură ștearsă.');
      await screen.driver.wait(async () => (await screen.driver.findElements(page.row('FCT3'))).length === 0, WAIT);
      const left = await screen.invoke('list_invoices', { firmaId });
      assert.deepEqual(
        left.map((i) => i.numar),
        [2, 1],
      );
    });
  });
}

describe('transmission with a token the tax authority refuses', () => {
  let ctx;
  before(async () => {
    ctx = await startWithCompany();
  });
  after(() => ctx?.stop());

  test('the refused upload and status check are errors that lead to the authorization screen', async () => {
    const { screen, firmaId, partnerId, fakes } = ctx;
    await createInvoice(screen, firmaId, partnerId, { numar: 1, data: '2026-11-02' });
    await screen.reload();
    const page = new TransmitScreen(screen);
    await page.open();
    const banner = () => screen.find(By.css('[data-screen] [role="status"]'));
    const renew = 'Autorizarea trebuie reînnoită: deschideți ecranul Autorizare și autorizați din nou firma.';

    await fakes.command({ op: 'expect_token', token: 'another-token' });
    await (await page.button('FCT1', 'Transmite')).click();
    const refused = await screen.waitForMessage(
      /^Eroare transmitere: ANAF a refuzat tokenul de acces \(401 Unauthorized\)\. Răspuns ANAF: \{/,
    );
    assert.ok(refused.endsWith(`\n${renew}`), refused);
    assert.equal(await (await banner()).getAttribute('data-tone'), 'red');
    await (await banner()).findElement(By.xpath(".//a[normalize-space(.)='Deschide Autorizare']"));
    assert.equal((await fakes.command({ op: 'uploads' })).uploads.length, 0);

    await fakes.command({ op: 'expect_token', token: '' });
    await (await page.button('FCT1', 'Transmite')).click();
    await screen.waitForMessage('Transmis cu succes! Index: 5001');
    assert.equal(await (await banner()).getAttribute('data-tone'), 'blue');

    // The check answered with a refusal is no verdict: the invoice stays as the tax authority holds it.
    await fakes.command({ op: 'expect_token', token: 'another-token' });
    await page.choose('FCT1', 'Verificare stare');
    await screen.waitForMessage(`Eroare verificare: ANAF a refuzat tokenul de acces (401 Unauthorized). ${renew}`);
    assert.equal(await (await banner()).getAttribute('data-tone'), 'red');
    await screen.visible(By.xpath(`//table//tr[td[1]='FCT1']//td[5][normalize-space(.)='Încărcată']`));
    const [stored] = await screen.invoke('list_invoices', { firmaId });
    assert.deepEqual([stored.status_depunere, stored.execution_status], ['incarcata', null]);

    await (await banner()).findElement(By.xpath(".//a[normalize-space(.)='Deschide Autorizare']")).click();
    await screen.waitForText('Autorizare ANAF', 'h1');
    await fakes.command({ op: 'expect_token', token: '' });
  });
});
