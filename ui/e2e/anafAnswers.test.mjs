// Answers of the tax authority that carry no verdict, end to end: 429, a firewall's page sent with 200, and a refusal
// in its own words for a CUI the token does not cover are red errors on the received, errors and transmit screens,
// and the stored messages and submission states stay as they were; a refused status check on an invoice's detail
// leads to the authorization screen, which then says the token was refused.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { By, createInvoice, startWithCompany } from './einvoicing.mjs';

const banner = '[data-screen] [role="status"]';

// [chaos mode, what a list shows, what a status check shows]
const answers = [
  [
    'too_many_requests',
    /^Eroare: ANAF a refuzat cererea: prea multe cereri; încercați din nou peste 2 minute; nimic nu a fost salvat\. Răspuns ANAF: Limita de apeluri depasita$/,
    /^Eroare verificare: ANAF a refuzat cererea: prea multe cereri; încercați din nou peste 2 minute; starea salvată a facturii a rămas neschimbată\./,
  ],
  [
    'firewall',
    /^Eroare: ANAF a trimis o pagină web în locul răspunsului \(200 OK\); nimic nu a fost salvat\. Încercați din nou mai târziu\. Pagina: Request Rejected$/,
    /^Eroare verificare: ANAF a trimis o pagină web în locul răspunsului \(200 OK\); starea salvată a facturii a rămas neschimbată\./,
  ],
  [
    'no_rights',
    /^Eroare: ANAF a refuzat lista de mesaje: Nu aveti drept de inrcarcare\/vizualizare pentru CIF=18547290; nimic nu a fost salvat\.$/,
    /^Eroare verificare: ANAF nu a comunicat starea facturii; starea salvată a rămas neschimbată\. Răspuns ANAF: .*Nu aveti drept/,
  ],
];

describe('answers without a verdict', () => {
  let ctx;
  let invoiceId;
  before(async () => {
    ctx = await startWithCompany({ testMode: true });
    const { screen, firmaId, partnerId } = ctx;
    const invoice = await createInvoice(screen, firmaId, partnerId, { numar: 1, data: '2026-11-02' });
    invoiceId = invoice.id;
    await screen.invoke('generate_xml', { id: invoiceId });
    assert.equal((await screen.invoke('upload_xml', { invoiceId })).index_incarcare, '5001');
    await screen.reload();
  });
  after(() => ctx?.stop());

  const stored = async () => {
    const { screen, firmaId } = ctx;
    const [inv] = await screen.invoke('list_invoices', { firmaId });
    return [inv.status_depunere, inv.execution_status, (await screen.invoke('get_saved_messages', { firmaId })).length];
  };

  const redMessage = async (pattern) => {
    const text = await ctx.screen.waitForMessage(pattern);
    assert.equal(await (await ctx.screen.find(By.css(banner))).getAttribute('data-tone'), 'red', text);
    return text;
  };

  for (const [mode, listText, statusText] of answers) {
    test(`${mode}: a red error on the received, errors and transmit screens, and nothing stored`, async () => {
      const { screen, fakes } = ctx;
      const before = await stored();
      await fakes.command({ op: 'chaos', mode });
      try {
        await screen.navigate('SPV ANAF', 'Primite');
        await screen.waitForText('Facturi primite', 'h1');
        await screen.click(By.xpath("//button[normalize-space(.)='Actualizeaza']"));
        await redMessage(listText);
        assert.equal((await screen.driver.findElements(By.xpath("//*[contains(., 'primite gasite')]"))).length, 0);

        await screen.navigate('SPV ANAF', 'Erori');
        await screen.click(By.xpath("//button[normalize-space(.)='Actualizează de la ANAF']"));
        await redMessage(listText);

        await screen.navigate('SPV ANAF', 'Transmitere');
        const row = await screen.visible(By.xpath("//table//tr[td[1][normalize-space(.)='FCT1']]"));
        await row.findElement(By.css('button[aria-label="Acțiuni"]')).click();
        await screen.click(By.xpath("//*[@role='menu']//*[@role='menuitem'][normalize-space(.)='Verificare stare']"));
        await redMessage(statusText);
        await screen.visible(By.xpath("//table//tr[td[1]='FCT1']//td[5][normalize-space(.)='Încărcată']"));
      } finally {
        await fakes.command({ op: 'chaos', mode: 'none' });
      }
      assert.deepEqual(await stored(), before);
    });
  }

  test('a refused status check on the detail leads to the authorization screen, which says the token was refused', async () => {
    const { screen, fakes, firmaId, partnerId } = ctx;
    // A refused invoice: its detail offers the status check (one on the way is locked there).
    await fakes.command({ op: 'status_sequence', states: ['nok'] });
    const refused = await createInvoice(screen, firmaId, partnerId, { numar: 2, data: '2026-11-03' });
    await screen.invoke('generate_xml', { id: refused.id });
    const { index_incarcare: index } = await screen.invoke('upload_xml', { invoiceId: refused.id });
    assert.equal((await screen.invoke('check_status', { indexIncarcare: index, firmaId })).execution_status, 'nok');
    await screen.reload();

    await fakes.command({ op: 'expect_token', token: 'another-token' });
    try {
      await screen.go(`/factura/${refused.id}`);
      await screen.click(By.xpath("//button[normalize-space(.)='Verificare stare']"));
      const message = await screen.visible(By.css('[data-testid="detail-message"]'));
      await screen.driver.wait(async () => (await message.getText()).includes('ANAF a refuzat tokenul de acces'));
      assert.equal(await message.getAttribute('role'), 'alert');
      await message.findElement(By.xpath(".//a[normalize-space(.)='Deschide Autorizare']")).click();
      await screen.waitForText('Autorizare ANAF', 'h1');
      await screen.waitForText('Token refuzat de ANAF');
      const valid = await screen.driver.findElements(By.xpath("//*[starts-with(normalize-space(.), 'Token valid')]"));
      assert.equal(valid.length, 0);
    } finally {
      await fakes.command({ op: 'expect_token', token: '' });
    }
    const stored = (await screen.invoke('list_invoices', { firmaId })).find((inv) => inv.id === refused.id);
    assert.deepEqual([stored.status_depunere, stored.execution_status], ['eroare', 'nok']);
  });
});
