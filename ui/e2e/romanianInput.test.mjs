// Numbers, dates and keys typed as a Romanian accountant types them, in the real window: each value stored as typed
// and read back; what does not read as a number is refused with the screen's message and nothing is stored.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { By, Key, until } from 'selenium-webdriver';
import { EXE, ipc, Profile, reload, startApp } from './app.mjs';
import { startFakeServices } from './fakeServices.mjs';
import { Screen, WAIT, byText } from './screen.mjs';

async function command(driver, name, args) {
  const answer = await ipc(driver, 'invoke', name, args);
  assert.ok(answer.ok, `${name} failed: ${answer.error}`);
  return answer.value;
}

const lineField = (what, position) => By.css(`[aria-label="${what} linia ${position}"]`);

before(() => {
  assert.ok(existsSync(EXE), `no program at ${EXE}: build it first (or set QUORVANE_EXE)`);
});

describe('Romanian numbers, dates and keys', () => {
  const profile = new Profile();
  let fakes;
  let app;
  let screen;
  let firma;

  before(async () => {
    fakes = await startFakeServices({ pendingPolls: 1 });
    Object.assign(process.env, fakes.env);
    app = await startApp(profile);
    const { driver } = app;
    await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
    screen = new Screen(driver);
    firma = await command(driver, 'create_company', {
      data: {
        denumire: 'Gama Servicii SRL',
        cui: 'RO18547290',
        cod_inregistrare: 'J12/345/2006',
        adresa: 'Str. Memorandumului 28',
        localitate: 'Cluj-Napoca',
        judet: 'Cluj',
        iban: 'RO49AAAA1B31007593840000',
        banca: 'Banca Transilvania',
        tip_tva: 'normal',
      },
    });
    await command(driver, 'select_company', { id: firma.id });
    await command(driver, 'create_partner', {
      data: {
        firma_id: firma.id,
        denumire: 'Beta Trade SRL',
        cui: 'RO30615466',
        adresa: 'Str. Victoriei 5',
        localitate: 'Sector 1',
        judet: 'București',
      },
    });
    const fct = await command(driver, 'create_serie_factura', { firmaId: firma.id, serie: 'RO', numarStart: null });
    await command(driver, 'set_serie_factura_implicita', { firmaId: firma.id, serieId: fct.id });
    await reload(driver);
    await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
  });

  after(async () => {
    await app?.stop();
    await fakes?.stop();
    profile.remove();
  });

  test('the page speaks Romanian whatever the machine locale', async () => {
    const language = await app.driver.executeScript('return navigator.language;');
    assert.match(language, /^ro/);
  });

  test('an article priced "1.250,50" is stored as 1250.5 and listed with a decimal comma; "12,5 lei" is refused', async () => {
    const { driver } = app;
    await screen.go('/articole');
    await screen.click(byText('button', '+ Adaugă articol'));
    await screen.type(By.id('articol-denumire'), 'Consultanță');
    await screen.type(By.id('articol-pret'), '12,5 lei');
    await screen.click(byText('button', 'Adaugă'));
    await screen.waitForText('„Preț unitar”: „12,5 lei” nu este un număr. Scrieți de exemplu 1.250,50.');
    assert.deepEqual(await command(driver, 'list_articole', { firmaId: firma.id }), []);
    await screen.type(By.id('articol-pret'), '1.250,50');
    await screen.click(byText('button', 'Adaugă'));
    await screen.waitForText('Articol adăugat cu succes.');
    const [stored] = await command(driver, 'list_articole', { firmaId: firma.id });
    assert.equal(stored.pret, 1250.5);
    await screen.waitForText('1.250,50', 'td');
  });

  test('a VAT rate of "11,5" is stored as 11.5 %', async () => {
    const { driver } = app;
    await screen.go('/setari');
    await screen.type(By.id('cota-cod'), 'R11');
    await screen.type(By.id('cota-denumire'), 'Redusă');
    await screen.type(By.id('cota-procent'), '11,5');
    await screen.click(By.xpath(`//section[@aria-labelledby='settings-cote']//button[normalize-space(.)='Adaugă']`));
    await driver.wait(async () => {
      const rates = await command(driver, 'list_cote_tva', { firmaId: firma.id });
      return rates.find((r) => r.cod === 'R11')?.procent === 11.5;
    }, WAIT);
    assert.equal(await screen.value(By.id('cota-procent')), '');
    await screen.waitForText('11,5%', 'td');
  });

  test('an invoice: Enter in the client search saves nothing, "2,5" × "99,99" and 1,005 stored as typed, a date typed dd.mm.yyyy', async () => {
    const { driver } = app;
    await screen.go('/factura/noua');
    await driver.wait(async () => (await screen.value(By.id('factura-numar'))) === '1', WAIT);
    const search = await screen.type(By.id('factura-client'), 'Beta');
    await screen.visible(By.css('ul[role="listbox"] li'));
    await search.sendKeys(Key.ENTER);
    await screen.type(lineField('Denumire', 1), 'Servicii');
    await screen.type(lineField('Cantitate', 1), '2,5');
    await screen.type(lineField('Preț unitar', 1), '99,99');
    const client = await screen.find(By.id('factura-client'));
    await client.click();
    await client.sendKeys(Key.ENTER);
    await screen.click(byText('button', 'Creează factura'));
    await screen.waitForText('Clientul „Beta” nu a fost ales din listă. Alegeți clientul din lista de sugestii.');
    assert.deepEqual(await command(driver, 'list_invoices', { firmaId: firma.id }).then((l) => l.rows ?? l), []);

    await client.click();
    await client.sendKeys(Key.ARROW_DOWN, Key.ARROW_DOWN, Key.ENTER);
    assert.equal(await screen.value(By.id('factura-client')), 'Beta Trade SRL');
    await screen.click(byText('button', '+ Adaugă linie'));
    await screen.type(lineField('Denumire', 2), 'Rotunjire');
    await screen.type(lineField('Preț unitar', 2), '1,005');
    await screen.type(By.id('factura-data-emitere'), '15.12.2026');
    await screen.click(byText('button', 'Creează factura'));
    await driver.wait(async () => /\/factura\/\d+$/.test(await driver.getCurrentUrl()), WAIT);
    const id = Number(/\/factura\/(\d+)$/.exec(await driver.getCurrentUrl())[1]);
    const { invoice, lines } = await command(driver, 'get_invoice', { id });
    assert.equal(invoice.data_emitere, '2026-12-15');
    assert.equal(invoice.partener_id !== null, true);
    assert.deepEqual(
      lines.map((l) => [l.cantitate, l.pret_unitar, l.valoare_linie]),
      [
        [2.5, 99.99, 249.98],
        [1, 1.005, 1.01],
      ],
    );
  });
});
