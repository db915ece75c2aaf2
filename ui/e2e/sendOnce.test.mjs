// An invoice goes to the tax authority once, in the mode the user saw, and nothing typed is lost meanwhile, in the real
// window against the fake tax authority: a validation slowed to seconds, an upload recorded and never answered.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { By, byText, createInvoice, inside, literal, startWithCompany, WAIT } from './einvoicing.mjs';

// An unanswered upload ends at the program's silence limit; a short one keeps the tests short. The slowed validations
// stay under it.
process.env.QUORVANE_HTTP_STALL_TIMEOUT_MS = '20000';

const MAYBE_RECEIVED =
  'ANAF poate să fi primit deja această factură: transmiterea anterioară s-a încheiat fără răspuns. Verificați lista de mesaje înainte de a o trimite din nou.';

function transmitRow(number) {
  return By.xpath(`//table//tr[td[1][normalize-space(.)=${literal(number)}]]`);
}

async function rowButton(screen, number) {
  const row = await screen.visible(transmitRow(number));
  return row.findElement(By.css('td:last-child button:first-child'));
}

async function openTransmit(screen) {
  await screen.navigate('SPV ANAF', 'Transmitere');
  await screen.waitForText('Transmitere facturi', 'h1');
}

/** Waits until the row's send button reads `label` and is enabled or not as asked. */
async function waitForButton(screen, number, label, enabled) {
  let seen = '';
  await screen.driver
    .wait(async () => {
      try {
        const button = await rowButton(screen, number);
        seen = `${await button.getText()} ${(await button.isEnabled()) ? 'enabled' : 'disabled'}`;
        return seen === `${label} ${enabled ? 'enabled' : 'disabled'}`;
      } catch (error) {
        if (error.name === 'StaleElementReferenceError' || error.name === 'NoSuchElementError') return false;
        throw error;
      }
    }, WAIT * 2)
    .catch(() => assert.fail(`the button of ${number} never read "${label}"; last: "${seen}"`));
}

async function bannerText(screen) {
  const boxes = await screen.driver.findElements(By.css('[data-screen] [role="status"] [data-message]'));
  return boxes.length ? boxes[0].getText() : '';
}

async function uploadCount(fakes) {
  return (await fakes.command({ op: 'uploads' })).uploads.length;
}

describe('one submission of an invoice', () => {
  let ctx;
  before(async () => {
    ctx = await startWithCompany();
  });
  after(() => ctx?.stop());
  // A test that fails midway leaves the fake as the next one expects it.
  afterEach(async () => {
    await ctx?.fakes.command({ op: 'slow_validation', ms: 0 });
    await ctx?.fakes.command({ op: 'hold_uploads', hold: false });
    await ctx?.fakes.command({ op: 'release' });
  });

  test('leaving the transmit screen and coming back while it validates never sends twice', async () => {
    const { screen, firmaId, partnerId, fakes } = ctx;
    await createInvoice(screen, firmaId, partnerId, { numar: 1, data: '2026-11-02' });
    await screen.reload();
    await fakes.command({ op: 'slow_validation', ms: 12000 });
    await openTransmit(screen);
    await (await rowButton(screen, 'FCT1')).click();
    await waitForButton(screen, 'FCT1', 'Se transmite...', false);

    await screen.navigate('Facturare', 'Facturi');
    await screen.visible(By.css('[data-screen="InvoiceListPage"]'));
    await openTransmit(screen);
    // Still busy after coming back: the second press the user tries goes nowhere.
    await waitForButton(screen, 'FCT1', 'Se transmite...', false);
    await (await rowButton(screen, 'FCT1')).click().catch(() => {});

    await waitForButton(screen, 'FCT1', 'Re-transmite', false);
    assert.equal(await uploadCount(fakes), 1);
    await fakes.command({ op: 'slow_validation', ms: 0 });
  });

  test('an upload running in another window shows busy here until it ends', async () => {
    const { screen, firmaId, partnerId, fakes } = ctx;
    const inv = await createInvoice(screen, firmaId, partnerId, { numar: 2, data: '2026-11-03' });
    await screen.invoke('generate_xml', { id: inv.id });
    await screen.reload();
    const before = await uploadCount(fakes);
    await fakes.command({ op: 'hold_uploads', hold: true });
    // Another window's upload: sent through the core while this one only watches.
    const other = screen.invoke('upload_xml', { invoiceId: inv.id }).catch((e) => e);
    await screen.driver.wait(async () => (await uploadCount(fakes)) === before + 1, WAIT);
    // Opened while the other window's upload is out: busy, and free again once it ends.
    await screen.reload();
    await openTransmit(screen);
    await waitForButton(screen, 'FCT2', 'Se transmite...', false);
    await fakes.command({ op: 'release' });
    await fakes.command({ op: 'hold_uploads', hold: false });
    await other;
    await waitForButton(screen, 'FCT2', 'Re-transmite', false);
    assert.equal(await uploadCount(fakes), before + 1);
  });

  test('an upload without an answer is marked, and the next "Transmite" asks before it sends', async () => {
    const { screen, firmaId, partnerId, fakes, profile } = ctx;
    await createInvoice(screen, firmaId, partnerId, { numar: 3, data: '2026-11-04' });
    await screen.reload();
    await openTransmit(screen);
    const before = await uploadCount(fakes);
    await fakes.command({ op: 'hold_uploads', hold: true });
    await (await rowButton(screen, 'FCT3')).click();
    // It ends at the silence limit.
    await screen.driver.wait(
      async () => /^Eroare: ANAF nu a răspuns la transmitere\. /.test(await bannerText(screen)),
      WAIT * 3,
      'the unanswered upload never ended',
    );
    await fakes.command({ op: 'release' });
    await fakes.command({ op: 'hold_uploads', hold: false });
    assert.equal(await uploadCount(fakes), before + 1);
    const row = await screen.visible(transmitRow('FCT3'));
    await row.findElement(inside('span', 'Trimisă fără confirmare'));

    // "Nu": nothing is sent.
    const asked = profile.dialogsShown().length;
    profile.scriptDialogs([{ op: 'dialog:ask', answer: false }]);
    await waitForButton(screen, 'FCT3', 'Transmite', true);
    await (await rowButton(screen, 'FCT3')).click();
    await screen.waitForMessage('Factura nu a fost trimisă.');
    assert.equal(profile.dialogsShown()[asked].args.message, MAYBE_RECEIVED);
    assert.equal(await uploadCount(fakes), before + 1);

    // "Da": sent, and the mark goes with the answer.
    profile.scriptDialogs([{ op: 'dialog:ask', answer: true }]);
    await (await rowButton(screen, 'FCT3')).click();
    await screen.waitForMessage(/^Transmis cu succes! Index: /);
    assert.equal(await uploadCount(fakes), before + 2);
    const [stored] = (await screen.invoke('list_invoices', { firmaId })).filter((i) => i.numar === 3);
    assert.equal(stored.incarcare_neconfirmata, null);
  });

  test('a mode switched while "Transmite" validates sends nothing and says why', async () => {
    const { screen, firmaId, partnerId, fakes } = ctx;
    await createInvoice(screen, firmaId, partnerId, { numar: 4, data: '2026-11-05' });
    await screen.reload();
    await openTransmit(screen);
    const before = await uploadCount(fakes);
    await fakes.command({ op: 'slow_validation', ms: 12000 });
    await (await rowButton(screen, 'FCT4')).click();
    await waitForButton(screen, 'FCT4', 'Se transmite...', false);
    await screen.click(By.css('header button[title^="Mediu PRODUCȚIE"]'));
    const notice = await screen.driver.wait(
      async () => (await screen.driver.findElements(By.css('[data-testid="background-notice"]')))[0],
      WAIT * 2,
      'the refusal was never told',
    );
    assert.match(
      await notice.getText(),
      /Factura nu a fost trimisă: firma a trecut în modul TEST după ce ați apăsat „Transmite”\. Verificați modul din antet și transmiteți din nou\./,
    );
    assert.equal(await uploadCount(fakes), before);
    await fakes.command({ op: 'slow_validation', ms: 0 });
    await screen.invoke('toggle_test_mode', { firmaId });
    await screen.reload();
  });

  test('a validation that ends while another invoice’s editor holds typed text leaves it in place', async () => {
    const { screen, firmaId, partnerId, fakes } = ctx;
    const saved = await createInvoice(screen, firmaId, partnerId, { numar: 5, data: '2026-11-06' });
    const other = await createInvoice(screen, firmaId, partnerId, { numar: 6, data: '2026-11-06' });
    await screen.reload();
    await fakes.command({ op: 'slow_validation', ms: 12000 });
    await screen.go(`/factura/${saved.id}/editare`);
    await screen.waitForText('Editare factura', 'h1');
    const first = await screen.visible(screen.byLabel('Observații'));
    await first.sendKeys('salvată');
    await screen.click(byText('button', 'Salvează modificările'));
    await screen.waitForText('Se validează XML...');

    await screen.go(`/factura/${other.id}/editare`);
    await screen.driver.wait(
      async () => new URL(await screen.driver.getCurrentUrl()).pathname === `/factura/${other.id}/editare`,
      WAIT,
    );
    await screen.waitForText('Editare factura', 'h1');
    const notes = await screen.visible(screen.byLabel('Observații'));
    await notes.sendKeys('scris în timp ce se validează');

    const notice = await screen.driver.wait(
      async () => (await screen.driver.findElements(By.css('[data-testid="background-notice"]')))[0],
      WAIT * 2,
      'the validation’s end was never told',
    );
    assert.match(await notice.getText(), /a fost salvată, iar XML-ul ei este valid\./);
    assert.equal(new URL(await screen.driver.getCurrentUrl()).pathname, `/factura/${other.id}/editare`);
    assert.equal(await notes.getAttribute('value'), 'scris în timp ce se validează');
    await fakes.command({ op: 'slow_validation', ms: 0 });
  });
});
