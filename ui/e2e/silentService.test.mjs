// The tax authority silent in the real window: a validation the service takes in and never answers ends with the
// sentence naming the service, the busy state ends with it, and other commands answer meanwhile.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { By, byText, createInvoice, startWithCompany, WAIT } from './einvoicing.mjs';

// The program reads its silence limit at every exchange; a short one keeps the test short.
process.env.QUORVANE_HTTP_STALL_TIMEOUT_MS = '3000';

async function message(driver) {
  const boxes = await driver.findElements(By.css('[data-testid="detail-message"] span'));
  return boxes.length ? await boxes[0].getText() : '';
}

describe('a silent tax authority', () => {
  let ctx;
  before(async () => {
    ctx = await startWithCompany();
  });
  after(() => ctx?.stop());

  test('a validation never answered ends with "Serviciul ANAF nu răspunde" and frees the screen', async () => {
    const { screen, firmaId, partnerId, fakes } = ctx;
    const { driver } = screen;
    const inv = await createInvoice(screen, firmaId, partnerId, { numar: 1, data: '2026-11-02' });
    await screen.go(`/factura/${inv.id}`);
    await screen.waitForText('Factură FCT1', 'h1');

    await fakes.command({ op: 'silent_validation' });
    await screen.click(byText('button', 'Transmite la ANAF'));
    await driver.wait(async () => (await message(driver)) === 'Se validează XML...', WAIT, 'the validation under way');
    // The database answers while the validation waits on the network.
    assert.equal((await screen.invoke('list_invoices', { firmaId })).length, 1);

    let last = '';
    await driver
      .wait(async () => (last = await message(driver)).startsWith('Eroare: Serviciul'), WAIT)
      .catch(() => assert.fail(`no error shown; last message: "${last}"`));
    assert.equal(
      last,
      'Eroare: Serviciul ANAF nu răspunde: nu a trimis nimic timp de 3 secunde. Încercați din nou mai târziu.',
    );
    const transmit = await screen.visible(byText('button', 'Transmite la ANAF'));
    assert.equal(await transmit.isEnabled(), true);
    assert.deepEqual((await fakes.command({ op: 'uploads' })).uploads, []);
  });
});
