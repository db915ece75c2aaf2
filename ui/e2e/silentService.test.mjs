// The tax authority silent in the real window: a validation the service takes in and never answers ends with the
// sentence naming the service, the busy state ends with it, and other commands answer meanwhile.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { By, byText, createInvoice, startWithCompany, WAIT } from './einvoicing.mjs';

// The program reads its silence limit at every exchange. A short one keeps the test short; it stays long enough that
// a command kept waiting for the whole of it stands far apart from one answered at once, even on a loaded machine.
const SILENCE_MS = 8000;
process.env.QUORVANE_HTTP_STALL_TIMEOUT_MS = String(SILENCE_MS);

async function message(driver) {
  // The banner is drawn anew with each message; one replaced while it is read is read again on the next look.
  const boxes = await driver.findElements(By.css('[data-testid="detail-message"] span'));
  return boxes.length
    ? await boxes[0].getText().catch((e) => (e.name === 'StaleElementReferenceError' ? '' : Promise.reject(e)))
    : '';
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
    await driver.wait(
      async () => (await fakes.command({ op: 'stalled' })).stalled === 1,
      WAIT,
      'the service holding the validation',
    );
    // The database answers while the validation waits on the network: timed on the page, a list kept waiting behind
    // the validation would take most of the silence limit.
    const list = await driver.executeAsyncScript(
      `const [firmaId, done] = arguments;
       const sent = performance.now();
       window.__QUORVANE_IPC__.invoke('list_invoices', { firmaId }).then(
         (invoices) => done({ count: invoices.length, ms: performance.now() - sent }),
         (e) => done({ error: String(e) }));`,
      firmaId,
    );
    assert.equal(list.count, 1, JSON.stringify(list));
    assert.ok(list.ms < SILENCE_MS / 4, `the list answered after ${Math.round(list.ms)} ms, behind the validation`);

    let last = '';
    await driver
      .wait(async () => (last = await message(driver)).startsWith('Eroare: Serviciul'), SILENCE_MS + WAIT)
      .catch(() => assert.fail(`no error shown; last message: "${last}"`));
    assert.equal(
      last,
      'Eroare: Serviciul ANAF nu răspunde: nu a trimis nimic timp de 8 secunde. Încercați din nou mai târziu.',
    );
    const transmit = await screen.visible(byText('button', 'Transmite la ANAF'));
    assert.equal(await transmit.isEnabled(), true);
    assert.deepEqual((await fakes.command({ op: 'uploads' })).uploads, []);
  });
});
