// The frame of the interface end to end: company selector, TEST/PROD switch, PIN gate, the documentation and
// about pages, and the save flow of a document, on the real program with its real core and shell.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, Key, Select, until } from 'selenium-webdriver';
import { EXE, ipc, Profile, reload, startApp } from './app.mjs';
import { WAIT, chooseCompany, companySelector } from './screen.mjs';

const TEST_BANNER = 'Mod TEST activ - facturi trimise către mediul de testare ANAF';
const PIN_WRONG = 'PIN incorect. Încercați din nou.';

before(() => {
  assert.ok(existsSync(EXE), `no program at ${EXE}: build it first (or set QUORVANE_EXE)`);
});

/** A command of the core through the page's bridge; fails the test when the core refuses it. */
async function command(driver, name, args) {
  const answer = await ipc(driver, 'invoke', name, args);
  assert.ok(answer.ok, `${name} failed: ${answer.error}`);
  return answer.value;
}

async function layoutShown(driver) {
  await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
}

/** The first element that shows exactly this text (after trimming), once it is there. */
function byText(tag, text) {
  return By.xpath(`//${tag}[normalize-space(.)=${JSON.stringify(text)}]`);
}

/** Asked of the page itself: the gate comes and goes while WebDriver looks, which its element lookups take badly. */
function gateShown(driver) {
  return driver.executeScript(`return document.querySelector('[data-testid="pin-gate"]') !== null;`);
}

async function typePin(driver, pin) {
  const gate = await driver.wait(until.elementLocated(By.css('[data-testid="pin-gate"]')), WAIT);
  const input = await gate.findElement(By.css('input[type="password"]'));
  await input.clear();
  await input.sendKeys(pin);
  await gate.findElement(byText('button', 'Deblocare')).click();
  return gate;
}

describe('the frame on the real program', () => {
  const profile = new Profile();
  let app;
  let alfa;
  let beta;

  before(async () => {
    app = await startApp(profile);
    const { driver } = app;
    await layoutShown(driver);
    alfa = await command(driver, 'create_company', { data: { denumire: 'Alfa Consult SRL', cui: 'RO1234567' } });
    beta = await command(driver, 'create_company', { data: { denumire: 'Beta Trade SRL', cui: 'RO7654321' } });
    await command(driver, 'set_pin', { firmaId: beta.id, pin: '4821' });
    // The list of companies is read when the interface loads.
    await reload(driver);
    await layoutShown(driver);
  });

  after(async () => {
    await app?.stop();
    profile.remove();
  });

  test('choosing a company in the selector makes it active, in the header and in the core', async () => {
    const { driver } = app;
    assert.equal(await command(driver, 'get_active_company', {}), null);
    await chooseCompany(driver, alfa);
    await driver.wait(async () => (await command(driver, 'get_active_company', {}))?.id === alfa.id, WAIT);
    const select = await companySelector(driver);
    assert.equal(await select.getAttribute('value'), String(alfa.id));
    assert.equal(
      await new Select(select).getFirstSelectedOption().then((o) => o.getText()),
      'Alfa Consult SRL (RO1234567)',
    );
    // The switch belongs to the active company; a company without a PIN opens at once.
    await driver.wait(until.elementLocated(byText('button', 'PROD')), WAIT);
    assert.equal(await gateShown(driver), false);
    // The choice holds across a reload: the header reads it back from the core.
    await reload(driver);
    await layoutShown(driver);
    await driver.wait(
      async () => (await (await companySelector(driver)).getAttribute('value')) === String(alfa.id),
      WAIT,
    );
  });

  test('the TEST/PROD switch turns the test banner on and off', async () => {
    const { driver } = app;
    assert.equal((await driver.findElements(byText('div', TEST_BANNER))).length, 0);
    await driver.wait(until.elementLocated(byText('button', 'PROD')), WAIT).click();
    await driver.wait(until.elementLocated(byText('div', TEST_BANNER)), WAIT);
    await driver.wait(until.elementLocated(byText('button', 'TEST')), WAIT);
    assert.equal((await command(driver, 'get_active_company', {})).mod_test, true);

    await driver.findElement(byText('button', 'TEST')).click();
    await driver.wait(until.elementLocated(byText('button', 'PROD')), WAIT);
    await driver.wait(async () => (await driver.findElements(byText('div', TEST_BANNER))).length === 0, WAIT);
    assert.equal((await command(driver, 'get_active_company', {})).mod_test, false);
  });

  test('the documentation and about pages show from the sidebar', async () => {
    const { driver } = app;
    for (const [link, path, heading] of [
      ['Documentație', '/documentatie', 'Ghid de utilizare'],
      ['Despre', '/despre', 'Despre'],
    ]) {
      await driver.findElement(By.xpath(`//aside//a[normalize-space(.)=${JSON.stringify(link)}]`)).click();
      // Sought by its text: the heading found first may still be the one of the page being left.
      await driver.wait(until.elementLocated(byText('main//h1', heading)), WAIT, `the heading "${heading}"`);
      assert.equal(await driver.getCurrentUrl(), `app://quorvane${path}`);
    }
    // The about page carries the program's own card.
    await driver.wait(until.elementLocated(byText('h2', 'Quorvane Desktop')), WAIT);
  });

  test('a company with a PIN shows the gate; a wrong PIN is refused, the right one opens, a reload locks again', async () => {
    const { driver } = app;
    await chooseCompany(driver, beta);
    let gate = await driver.wait(until.elementLocated(By.css('[data-testid="pin-gate"]')), WAIT);
    await gate.findElement(byText('h2', 'Firmă protejată cu PIN'));
    await gate.findElement(byText('p', 'Beta Trade SRL'));
    // Nothing of the page shows through: no box under the gate keeps a scrollbar of its own.
    const scrolling = () =>
      driver.executeScript(`return [...document.querySelectorAll('main, aside nav')]
        .filter((e) => ['auto', 'scroll'].includes(getComputedStyle(e).overflowY)).length`);
    assert.equal(await scrolling(), 0);

    gate = await typePin(driver, '1111');
    await driver.wait(until.elementLocated(byText('p', PIN_WRONG)), WAIT);
    assert.equal(await gate.findElement(By.css('input[type="password"]')).getAttribute('value'), '');
    assert.equal(await gateShown(driver), true);

    await typePin(driver, '4821');
    await driver.wait(async () => !(await gateShown(driver)), WAIT);
    // The unlocked frame answers again: the switch of the company is reachable.
    await driver.wait(until.elementLocated(byText('button', 'PROD')), WAIT);
    assert.equal(await scrolling(), 2);

    await reload(driver);
    await layoutShown(driver);
    await driver.wait(until.elementLocated(By.css('[data-testid="pin-gate"]')), WAIT);
    await typePin(driver, '4821');
    await driver.wait(async () => !(await gateShown(driver)), WAIT);
  });

  test('the gate keeps the keyboard and the mouse from the page under it, and hides it', async () => {
    const { driver } = app;
    // The locked company's settings, whose "Șterge PIN" would remove the lock, lie under the gate.
    await driver.get('app://quorvane/setari');
    await layoutShown(driver);
    const gate = await driver.wait(until.elementLocated(By.css('[data-testid="pin-gate"]')), WAIT);
    const remove = await driver.wait(until.elementLocated(byText('button', 'Șterge PIN')), WAIT);
    const focus = () =>
      driver.executeScript(`const a = document.activeElement;
        return { inGate: a !== null && a.closest('[data-testid="pin-gate"]') !== null, what: a?.outerHTML.slice(0, 80) };`);

    // With too few digits the field is the only stop; with four the button joins it. Neither way leaves the gate.
    const input = await gate.findElement(By.css('input[type="password"]'));
    for (const digits of ['48', '21']) {
      await input.sendKeys(digits);
      for (const keys of [Key.TAB, Key.TAB, Key.TAB, Key.chord(Key.SHIFT, Key.TAB), Key.chord(Key.SHIFT, Key.TAB)]) {
        await driver.actions().sendKeys(keys).perform();
        const where = await focus();
        assert.ok(where.inGate, `Tab reached ${where.what}`);
      }
    }

    // The page under the gate is inert and covered: a click meant for "Șterge PIN" does not reach it.
    assert.equal(await driver.executeScript('return arguments[0].closest("[inert]") !== null;', remove), true);
    await remove.click().catch(() => {});
    assert.equal(await command(driver, 'has_pin', { firmaId: beta.id }), true);
    assert.equal(await gateShown(driver), true);
    // And nothing of it shows through: the backdrop is opaque.
    const backdrop = await driver.executeScript('return getComputedStyle(arguments[0]).backgroundColor;', gate);
    assert.doesNotMatch(backdrop, /rgba\(|\/\s*0?\.\d|\/\s*0\b|transparent/, `backdrop ${backdrop}`);

    await typePin(driver, '4821');
    await driver.wait(async () => !(await gateShown(driver)), WAIT);
  });
});

describe('the save flow of a document', () => {
  const profile = new Profile();
  let app;

  // Lines with the Romanian letters, a bold title (Roboto Medium) and a table: what an invoice's PDF carries.
  const doc = {
    pageSize: 'A4',
    defaultStyle: { font: 'Roboto', fontSize: 10 },
    content: [
      { text: 'Factură fiscală FCT-7', bold: true, fontSize: 16 },
      { text: 'Șoseaua Ștefan cel Mare nr. 3, București' },
      {
        table: {
          headerRows: 1,
          body: [
            ['Denumire', 'Cantitate', 'Total'],
            ['Servicii de consultanță', '1,00', '1.234,50 RON'],
          ],
        },
      },
    ],
  };

  before(async () => {
    app = await startApp(profile);
    await layoutShown(app.driver);
  });
  after(async () => {
    await app?.stop();
    profile.remove();
  });

  function save(defaultPath) {
    return app.driver.executeAsyncScript(
      `const [doc, defaultPath, done] = arguments;
       window.__QUORVANE_AUTOMATION__.savePdf(doc, defaultPath).then(
         (saved) => done({ ok: true, saved }), (e) => done({ ok: false, error: String(e && e.message) }));`,
      doc,
      defaultPath,
    );
  }

  test('writes a real PDF set in Roboto to the path the dialog returns; a cancelled dialog writes nothing', async () => {
    // A folder outside the file scope's own folders: the dialog's answer alone makes it writable.
    const stick = join(profile.dir, 'stick');
    mkdirSync(stick);
    const chosen = join(stick, 'Factura FCT-7 2026.pdf');
    profile.scriptDialogs([
      { op: 'dialog:save', answer: chosen },
      { op: 'dialog:save', answer: null },
    ]);

    assert.deepEqual(await save('Factura_FCT-7_2026.pdf'), { ok: true, saved: true });
    const bytes = readFileSync(chosen);
    const text = bytes.toString('latin1');
    assert.ok(text.startsWith('%PDF-'), `not a PDF: ${JSON.stringify(text.slice(0, 16))}`);
    assert.ok(text.trimEnd().endsWith('%%EOF'), 'the PDF is cut short');
    assert.ok(bytes.includes('Roboto'), 'the PDF does not carry the Roboto font');
    assert.match(text, /\/BaseFont \/[A-Z]{6}\+Roboto-Regular/);
    assert.match(text, /\/BaseFont \/[A-Z]{6}\+Roboto-Medium/);

    assert.deepEqual(await save('Factura_FCT-8_2026.pdf'), { ok: true, saved: false });
    assert.deepEqual(readdirSync(stick), ['Factura FCT-7 2026.pdf']);
    assert.ok(readFileSync(chosen).equals(bytes), 'the cancelled save touched the earlier file');
  });

  test('a name typed without ".pdf" is saved with it, inside the scope the dialog widened for that file', async () => {
    const stick = join(profile.dir, 'stick2');
    mkdirSync(stick);
    profile.scriptDialogs([{ op: 'dialog:save', answer: join(stick, 'Factura martie') }]);
    assert.deepEqual(await save('Factura_FCT-9_2026.pdf'), { ok: true, saved: true });
    assert.deepEqual(readdirSync(stick), ['Factura martie.pdf']);
    assert.ok(readFileSync(join(stick, 'Factura martie.pdf')).toString('latin1').startsWith('%PDF-'));
  });
});
