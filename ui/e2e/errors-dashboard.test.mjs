// The errors screen and the dashboard end to end: an invoice the fake tax authority refuses shows on "/erori" with
// its error text and a link to the invoice, and the dashboard's counters are those of get_dashboard_stats, following
// a switch between test and production mode.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { By, createInvoice, inside, literal, startWithCompany, WAIT } from './einvoicing.mjs';

/** The dashboard's cards as {label: [value lines..., line under]}. */
async function cards(screen) {
  const found = await screen.driver.findElements(By.css('[data-card]'));
  const out = {};
  for (const card of found) {
    // Read line by line: inside a button the text of the lines comes back run together.
    const lines = await Promise.all((await card.findElements(By.css(':scope > div'))).map((d) => d.getText()));
    out[await card.getAttribute('data-card')] = lines.slice(1);
  }
  return out;
}

async function banners(screen) {
  const found = await screen.driver.findElements(By.css('[data-banner]'));
  return Promise.all(
    found.map(async (b) => [await b.getAttribute('data-banner'), await b.findElement(By.css('span.flex-1')).getText()]),
  );
}

describe('a refused invoice on the errors screen, and the dashboard (test mode)', () => {
  let ctx;
  let invoiceId;
  before(async () => {
    ctx = await startWithCompany({ testMode: true });
    invoiceId = (await createInvoice(ctx.screen, ctx.firmaId, ctx.partnerId, { numar: 1, data: '2026-11-02' })).id;
    await ctx.fakes.command({ op: 'status_sequence', states: ['nok'] });
    await ctx.screen.reload();
  });
  after(() => ctx?.stop());

  test('the refusal shows on "/erori" with its error text and a link to the invoice', async () => {
    const { screen } = ctx;
    await screen.navigate('SPV ANAF', 'Transmitere');
    const row = await screen.visible(By.xpath("//table//tr[td[1][normalize-space(.)='FCT1']]"));
    await row.findElement(inside('button', 'Transmite')).click();
    await screen.waitForMessage('Transmis cu succes! Index: 5001');
    await row.findElement(By.css('button[aria-label="Acțiuni"]')).click();
    await screen.click(By.xpath("//*[@role='menuitem'][normalize-space(.)='Verificare stare']"));
    await screen.waitForMessage('Stare: nok');

    await screen.navigate('SPV ANAF', 'Erori');
    await screen.waitForText('Erori depunere', 'h1');
    await screen.waitForText('Nu există erori salvate. Apasă "Actualizează de la ANAF" pentru a prelua erorile.');
    await screen.click(byButton('Actualizează de la ANAF'));
    await screen.waitForMessage('1 eroare adusă de la ANAF.');
    const card = await screen.visible(By.css('[data-report-id]'));
    const link = await card.findElement(By.xpath(".//a[normalize-space(.)='FCT-1']"));
    assert.equal(await card.findElement(By.css('[aria-expanded]')).getAttribute('aria-expanded'), 'false');
    assert.match(await card.getText(), /Eroare/);

    // Unfolding downloads the report's details once.
    await card.findElement(By.css('[aria-expanded]')).click();
    const content = await screen.visible(By.css('[data-testid="error-content"]'));
    assert.match(await content.getText(), /BR-RO-030/);
    const stored = await screen.invoke('get_saved_messages', { firmaId: ctx.firmaId });
    assert.match(stored.find((m) => m.tip === 'ERORI FACTURA').mesaj_eroare, /BR-RO-030/);

    await link.click();
    await screen.driver.wait(
      async () => (await screen.driver.executeScript('return location.pathname')) === `/factura/${invoiceId}`,
      WAIT,
    );
  });

  test('the counters are those of get_dashboard_stats and follow a switch to production and back', async () => {
    const { screen, firmaId } = ctx;
    await screen.navigate(null, 'Acasă');
    await screen.waitForText('Acasă', 'h1');
    const check = async (mode) => {
      const s = await screen.invoke('get_dashboard_stats', { firmaId });
      await screen.driver.wait(async () => {
        const c = await cards(screen);
        return (
          c['Facturi depuse']?.[0] === String(s.total_depuse) && c['Facturi primite']?.[0] === String(s.total_primite)
        );
      }, WAIT);
      const c = await cards(screen);
      assert.deepEqual(c['Facturi primite'], [String(s.total_primite), `${s.cu_pdf} cu PDF`], mode);
      assert.deepEqual(c['Facturi depuse'], [String(s.total_depuse), 'la ANAF SPV'], mode);
      assert.deepEqual(c['Facturi emise'], [String(s.facturi_emise), 'în aplicație'], mode);
      return s;
    };
    const test = await check('test');
    assert.equal(test.total_erori, 1);
    assert.deepEqual(await banners(screen), [['red', '1 factură cu erori de depunere.']]);

    await screen.click(By.css('button[title="Mediu TEST - click pentru PRODUCȚIE"]'));
    await screen.find(By.css('button[title="Mediu PRODUCȚIE - click pentru TEST"]'));
    await screen.driver.wait(async () => (await banners(screen)).length === 0, WAIT);
    const prod = await check('production');
    assert.deepEqual([prod.total_erori, prod.facturi_emise], [0, 1]);

    await screen.click(By.css('button[title="Mediu PRODUCȚIE - click pentru TEST"]'));
    await screen.driver.wait(async () => (await banners(screen)).length === 1, WAIT);
    await check('test again');

    // The red banner leads to the errors screen.
    await screen.click(By.css('[data-banner="red"]'));
    await screen.waitForText('Erori depunere', 'h1');
  });
});

function byButton(label) {
  return By.xpath(`//button[normalize-space(.)=${literal(label)}]`);
}
