// The company, client, article and authorization screens end to end: the real program on a fresh data folder,
// talking to the fake relay and the fake VAT-payer registry on this computer.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { EXE, ipc, Profile, reload, startApp } from './app.mjs';
import { startFakeServices } from './fakeServices.mjs';
import { Screen, WAIT, byText, inside, literal } from './screen.mjs';

class SettingsScreen extends Screen {
  async open() {
    await this.navigate('Setări', 'Setări generale');
    await this.waitForText('Setări', 'h1');
  }
  /** Each section shows its own messages; waits until one of them reads this. */
  async waitForMessage(text) {
    await this.visible(
      By.xpath(
        `//*[@data-screen='SettingsPage']//*[@role='status' or @role='alert']/span[normalize-space(.)=${literal(text)}]`,
      ),
    );
  }
  companyRow(name) {
    return By.xpath(
      `//section[@aria-labelledby='settings-firme']//tr[td[1]//span[normalize-space(.)=${literal(name)}]]`,
    );
  }
}

class ClientsScreen extends Screen {
  async open() {
    await this.navigate('Facturare', 'Clienți');
    await this.waitForText('Clienți', 'h1');
  }
  row(name) {
    return By.xpath(`//table//tr[td[1][normalize-space(.)=${literal(name)}]]`);
  }
  async cells(name) {
    const row = await this.visible(this.row(name));
    const cells = await row.findElements(By.css('td'));
    return Promise.all(cells.map((c) => c.getText()));
  }
}

class ArticlesScreen extends Screen {
  async open() {
    await this.navigate('Facturare', 'Articole');
    await this.waitForText('Articole', 'h1');
  }
}

class AuthorizationScreen extends Screen {
  statusPanel() {
    return this.visible(By.css('[data-testid="status-panel"]'));
  }
}

before(() => {
  assert.ok(existsSync(EXE), `no program at ${EXE}: build it first (or set QUORVANE_EXE)`);
});

describe('companies, clients, articles and authorization', () => {
  const profile = new Profile();
  let fakes;
  let app;
  before(async () => {
    fakes = await startFakeServices({ pendingPolls: 1 });
    // The driver starts the program with this process's environment.
    Object.assign(process.env, fakes.env);
    app = await startApp(profile);
    await app.driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
  });
  after(async () => {
    await app?.stop();
    await fakes?.stop();
    profile.remove();
  });

  test('creates a company from the settings screen, its fields filled by the CUI lookup', async () => {
    const settings = new SettingsScreen(app.driver);
    await settings.open();
    await settings.click(byText('button', '+ Adaugă firmă'));
    await settings.type(settings.byLabel('CUI *'), 'RO 18547290');
    await settings.click(By.css('button[title="Preia date de la ANAF"]'));
    await settings.waitForMessage('ALFA SOFTWARE SRL — Plătitor TVA');
    assert.equal(await settings.value(settings.byLabel('Denumire *')), 'ALFA SOFTWARE SRL');
    assert.equal(await settings.value(settings.byLabel('CUI *')), '18547290');
    assert.equal(await settings.value(settings.byLabel('Localitate')), 'Cluj-Napoca');
    assert.equal(await settings.value(settings.byLabel('Județ')), 'Cluj');
    await settings.type(settings.byLabel('IBAN'), 'RO49AAAA1B31007593840000');
    await settings.click(By.xpath("//*[@data-testid='company-form']//button[normalize-space(.)='Adaugă']"));
    await settings.waitForMessage('Firmă salvată cu succes.');

    // The first company becomes the active one by itself.
    const row = await settings.visible(settings.companyRow('ALFA SOFTWARE SRL'));
    await settings.visible(inside('span', 'Activă'), row);
    await settings.visible(By.xpath("//section[@aria-labelledby='settings-pin']"));

    const { value: stored } = await ipc(app.driver, 'invoke', 'list_companies', {});
    assert.equal(stored.length, 1);
    assert.deepEqual(
      {
        denumire: stored[0].denumire,
        cui: stored[0].cui,
        cod_inregistrare: stored[0].cod_inregistrare,
        adresa: stored[0].adresa,
        localitate: stored[0].localitate,
        judet: stored[0].judet,
        tara: stored[0].tara,
        telefon: stored[0].telefon,
        iban: stored[0].iban,
        tip_tva: stored[0].tip_tva,
        selectata: stored[0].selectata,
      },
      {
        denumire: 'ALFA SOFTWARE SRL',
        cui: '18547290',
        cod_inregistrare: 'J12/345/2006',
        adresa: 'Str. Memorandumului, Nr. 28',
        localitate: 'Cluj-Napoca',
        judet: 'Cluj',
        tara: 'Romania',
        telefon: '0264123456',
        iban: 'RO49AAAA1B31007593840000',
        tip_tva: 'normal',
        selectata: true,
      },
    );
  });

  test('adds a VAT rate to the active company', async () => {
    const settings = new SettingsScreen(app.driver);
    const section = "//section[@aria-labelledby='settings-cote']";
    // The first listing stores the company's default rates.
    await settings.visible(By.xpath(`${section}//td[normalize-space(.)='TVA 21%']`));
    await settings.type(By.id('cota-cod'), 'R11');
    await settings.type(By.id('cota-denumire'), 'TVA redusă 11%');
    await settings.type(By.id('cota-procent'), '11');
    await settings.click(By.xpath(`${section}//button[normalize-space(.)='Adaugă']`));
    await settings.waitForMessage('Cotă TVA adăugată.');
    await settings.visible(By.xpath(`${section}//tr[td[1][normalize-space(.)='R11']]/td[normalize-space(.)='11%']`));
    const { value: firme } = await ipc(app.driver, 'invoke', 'list_companies', {});
    const { value: cote } = await ipc(app.driver, 'invoke', 'list_cote_tva', { firmaId: firme[0].id });
    const added = cote.find((c) => c.cod === 'R11');
    assert.deepEqual([added.denumire, added.procent, added.cod_ubl, added.activa], ['TVA redusă 11%', 11, 'S', true]);
  });

  test('adds a client, edits it and clears its phone', async () => {
    const clients = new ClientsScreen(app.driver);
    await clients.open();
    await clients.waitForText('Nu există clienți. Adaugă primul client.', 'td');
    await clients.click(byText('button', '+ Adaugă client'));
    await clients.type(clients.byLabel('CUI'), 'RO30615466');
    await clients.click(By.css('button[title="Preia date de la ANAF"]'));
    await clients.waitForText('Neplătitor TVA');
    assert.equal(await clients.value(clients.byLabel('Denumire *')), 'BETA CONSULT SRL');
    await clients.type(clients.byLabel('Telefon'), '0740111222');
    await clients.type(clients.byLabel('Email'), 'office@beta.ro');
    await clients.click(By.xpath("//*[@data-testid='partner-form']//button[normalize-space(.)='Adaugă']"));
    await clients.waitForText('Client adăugat cu succes.');
    assert.deepEqual((await clients.cells('BETA CONSULT SRL')).slice(0, 6), [
      'BETA CONSULT SRL',
      '30615466',
      'Nu',
      'Bucuresti',
      'Bucuresti',
      '0740111222',
    ]);

    const row = await clients.visible(clients.row('BETA CONSULT SRL'));
    await row.findElement(inside('button', 'Editare')).click();
    await clients.waitForText('Editare client', 'h2');
    await clients.type(clients.byLabel('Localitate'), 'Sector 1');
    await clients.type(clients.byLabel('Telefon'), '');
    await clients.click(By.xpath("//*[@data-testid='partner-form']//button[normalize-space(.)='Salvează']"));
    await clients.waitForText('Client actualizat cu succes.');
    await app.driver.wait(
      async () => (await clients.cells('BETA CONSULT SRL'))[5] === '-',
      WAIT,
      'the cleared phone shows as missing',
    );
    assert.equal((await clients.cells('BETA CONSULT SRL'))[3], 'Sector 1');

    const { value: firme } = await ipc(app.driver, 'invoke', 'list_companies', {});
    const { value: partners } = await ipc(app.driver, 'invoke', 'list_partners', { firmaId: firme[0].id });
    assert.equal(partners.length, 1);
    assert.equal(partners[0].telefon, '');
    assert.equal(partners[0].email, 'office@beta.ro');
    assert.equal(partners[0].platitor_tva, false);
  });

  test('adds an article', async () => {
    const articles = new ArticlesScreen(app.driver);
    await articles.open();
    await articles.click(byText('button', '+ Adaugă articol'));
    await articles.type(articles.byLabel('Cod'), 'ABN01');
    await articles.type(articles.byLabel('Denumire *'), 'Abonament lunar');
    await articles.type(articles.byLabel('Preț unitar'), '99.5');
    await articles.click(By.xpath("//label[normalize-space(.)='Serviciu']/input"));
    await articles.click(By.xpath("//*[@data-testid='article-form']//button[normalize-space(.)='Adaugă']"));
    await articles.waitForText('Articol adăugat cu succes.');
    const row = await articles.visible(By.xpath("//table//tr[td[2][normalize-space(.)='Abonament lunar']]"));
    const cells = await Promise.all((await row.findElements(By.css('td'))).map((c) => c.getText()));
    assert.deepEqual(cells.slice(0, 7), ['ABN01', 'Abonament lunar', 'buc', '99,50', '21%', 'Serviciu', 'Activ']);
    await articles.waitForText('ALFA SOFTWARE SRL — 1 articol');
  });

  test('authorizes the company through the relay, and the header badge goes away', async () => {
    const auth = new AuthorizationScreen(app.driver);
    // The header's badge marks the company as not authorized and leads to this screen with it chosen.
    await auth.click(By.css('header button[title="Firma nu este autorizată SPV - click pentru autorizare"]'));
    await auth.waitForText('Autorizare ANAF', 'h1');
    await auth.visible(By.xpath("//button[@aria-pressed='true'][normalize-space(.)='ALFA SOFTWARE SRL (18547290)']"));
    const panel = await auth.statusPanel();
    assert.match(await panel.getText(), /Neautorizat/);

    await panel.findElement(inside('button', 'Autorizare')).click();
    // The relay's login page went to the system browser; checking runs until the relay has the tokens.
    await app.driver.wait(
      async () => {
        if (existsSync(profile.openLog)) return true;
        const banners = await app.driver.findElements(By.css('[data-screen="AuthorizationPage"] [role="status"]'));
        if (banners.length > 0) throw new Error(`no login page opened: ${await banners[0].getText()}`);
        return false;
      },
      WAIT,
      'the login page was opened',
    );
    assert.match(readFileSync(profile.openLog, 'utf8'), /^http:\/\/127\.0\.0\.1:\d+\/anaf\?.*token=sess-1/);
    await auth.waitForText('Token obținut cu succes! Autorizarea a fost finalizată.', 'span');
    await auth.visible(By.xpath("//*[@data-testid='status-panel'][.//*[normalize-space(.)='Autorizat']]"));
    assert.deepEqual(await app.driver.findElements(By.css('[data-testid="link-panel"]')), []);

    // The header asks again only when the company changes or the page loads again.
    await reload(app.driver);
    await app.driver.wait(until.elementLocated(By.css('[data-testid="app-layout"] header select')), WAIT);
    const settings = new SettingsScreen(app.driver);
    await settings.open();
    await settings.visible(By.css('span[title="Autorizat ANAF - token valid"]'));
    assert.deepEqual(
      await app.driver.findElements(
        By.css('header button[title="Firma nu este autorizată SPV - click pentru autorizare"]'),
      ),
      [],
    );
  });
});
