// A form belongs to the company it was opened for, end to end: the header's company selector is switched, as a user
// switches it, while an invoice, a new invoice or an article is on screen, and the core is asked afterwards where
// each record landed. Typed work is dropped only after the question about unsaved changes is answered yes; no keeps
// the user where they were. Company A pays VAT, company B does not.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { By, Select } from 'selenium-webdriver';
import { EXE, reload } from './app.mjs';
import { startWithFakes } from './einvoicing.mjs';
import { command, EditorScreen } from './invoiceScreen.mjs';
import { WAIT, byText, chooseCompany, companySelector, inside } from './screen.mjs';

const SWITCH_NOTICE = 'Firma activă s-a schimbat: formularul început pentru firma anterioară a fost închis.';
const UNSAVED_QUESTION = 'Ai modificări nesalvate. Dacă ieși acum, se pierd. Ieși fără să salvezi?';

class SwitchScreen extends EditorScreen {
  /** Chooses the company in the header and waits until the core holds it as the active one. */
  async switchTo(company) {
    await chooseCompany(this.driver, company);
    await this.driver.wait(
      async () => (await command(this.driver, 'get_active_company', {}))?.id === company.id,
      WAIT,
      `${company.denumire} active`,
    );
  }
  /** Waits until a status box of the screen reads exactly this text. */
  waitForStatus(text) {
    return this.driver.wait(
      async () => {
        for (const box of await this.driver.findElements(By.css('main [role="status"]'))) {
          if ((await box.getText()).trim() === text) return true;
        }
        return false;
      },
      WAIT,
      `status ${text}`,
    );
  }
  /**
   * Does `act`, which must raise the question about unsaved changes, and answers it `answer`; resolves with the
   * question's text.
   */
  async answerUnsaved(profile, answer, act) {
    const before = profile.dialogsShown().length;
    profile.scriptDialogs([{ op: 'dialog:ask', answer }]);
    await act();
    await this.driver.wait(() => profile.dialogsShown().length > before, WAIT, 'no question was asked');
    // The answer's effect (none, for a no) has had its turn in the page.
    await this.settled();
    return profile.dialogsShown()[before].args.message;
  }
  /** After a "no" to a company switch: the core, the header and the form still belong to `company`. */
  async stillOn(company) {
    assert.equal((await command(this.driver, 'get_active_company', {}))?.id, company.id);
    assert.equal(await (await companySelector(this.driver)).getAttribute('value'), String(company.id));
  }
  async seriesShown() {
    return (await new Select(await this.visible(By.id('factura-seria'))).getFirstSelectedOption()).getText();
  }
}

before(() => {
  assert.ok(existsSync(EXE), `no program at ${EXE}: build it first (or set QUORVANE_EXE)`);
});

describe('the active company switched while a form is open', () => {
  let app;
  let stop;
  let profile;
  let screen;
  let alfa;
  let beta;
  let alfaInvoice;

  before(async () => {
    ({ app, stop, profile } = await startWithFakes());
    const { driver } = app;
    screen = new SwitchScreen(driver);

    const address = { localitate: 'Cluj-Napoca', judet: 'Cluj', adresa: 'Str. Memorandumului 28' };
    alfa = await command(driver, 'create_company', {
      data: {
        denumire: 'Alfa Consult SRL',
        cui: 'RO18547290',
        iban: 'RO49AAAA1B31007593840000',
        tip_tva: 'normal',
        ...address,
      },
    });
    beta = await command(driver, 'create_company', {
      data: {
        denumire: 'Beta Servicii PFA',
        cui: '14399840',
        iban: 'RO66BACX0000001234567890',
        tip_tva: 'fara_tva',
        ...address,
      },
    });
    const alfaClient = await command(driver, 'create_partner', {
      data: {
        firma_id: alfa.id,
        denumire: 'Gamma Trade SRL',
        cui: 'RO30615466',
        adresa: 'Str. Victoriei 5',
        localitate: 'Sector 1',
        judet: 'București',
      },
    });
    await command(driver, 'create_partner', {
      data: {
        firma_id: beta.id,
        denumire: 'Delta Impex SRL',
        cui: '16341004',
        adresa: 'Str. Lungă 3',
        localitate: 'Brașov',
        judet: 'Brașov',
      },
    });
    for (const [company, text] of [
      [alfa, 'FA'],
      [beta, 'FB'],
    ]) {
      const serie = await command(driver, 'create_serie_factura', {
        firmaId: company.id,
        serie: text,
        numarStart: null,
      });
      await command(driver, 'set_serie_factura_implicita', { firmaId: company.id, serieId: serie.id });
    }
    // 600 at 21% and 400 at 19%: 1.000,00 without VAT, 1.202,00 with it.
    alfaInvoice = await command(driver, 'create_invoice', {
      data: {
        firma_id: alfa.id,
        partener_id: alfaClient.id,
        seria: 'FA',
        numar: 1,
        data_emitere: '2026-12-01',
        moneda: 'RON',
        mod_plata: 'transfer',
        linii: [
          { denumire: 'Consultanță', cantitate: 6, pret_unitar: 100, cota_tva: '21' },
          { denumire: 'Carte tehnică', cantitate: 4, pret_unitar: 100, cota_tva: '19' },
        ],
      },
    });
    await command(driver, 'select_company', { id: alfa.id });
    // The interface reads the companies and the active one when it loads.
    await reload(driver);
  });

  after(async () => {
    await stop?.();
  });

  test("A's invoice edited while B is active keeps A's VAT codes and total, and stays A's", async () => {
    const { driver } = app;
    await screen.go(`/factura/${alfaInvoice.id}`);
    await screen.heading('Factură FA1');
    assert.equal(await screen.cardValue('Total'), '1.202,00 RON');

    await screen.switchTo(beta);
    await screen.click(byText('a', 'Editare'));
    await screen.heading('Editare factura');
    const vatOf = async (position) =>
      (await screen.visible(screen.lineField('Cotă TVA', position))).getAttribute('value');
    await driver.wait(async () => (await vatOf(1)) === '21', WAIT, 'line 1 at 21%');
    assert.equal(await vatOf(2), '19');
    assert.equal(await screen.seriesShown(), 'FA (implicită)');
    assert.equal(await screen.value(By.id('factura-client')), 'Gamma Trade SRL');
    assert.ok((await screen.tableRows('[data-testid="invoice-totals"]')).includes('Total de plată | 1.202,00 RON'));

    await screen.click(byText('button', 'Salvează modificările'));
    assert.equal(await screen.invoiceIdFromUrl(), alfaInvoice.id);
    await screen.heading('Factură FA1');
    assert.equal(await screen.cardValue('Total'), '1.202,00 RON');

    const { invoice, lines } = await command(driver, 'get_invoice', { id: alfaInvoice.id });
    assert.equal(invoice.firma_id, alfa.id);
    assert.deepEqual(
      lines.map((l) => l.cota_tva),
      ['21', '19'],
    );
    assert.equal(invoice.total_tva, 202);
    assert.equal(invoice.total, 1202);
    assert.ok(invoice.xml_path, 'the XML is written anew');
    assert.deepEqual(await command(driver, 'list_invoices', { firmaId: beta.id }), []);
  });

  test("a new invoice begun for A starts afresh for B with a notice; nothing is stored with A's client or series", async () => {
    const { driver } = app;
    await screen.switchTo(alfa);
    await screen.go('/factura/noua');
    await screen.heading('Factura noua');
    await driver.wait(async () => (await screen.seriesShown()) === 'FA (implicită)', WAIT, "A's series");
    assert.equal(await screen.value(By.id('factura-numar')), '2');
    await screen.type(By.id('factura-client'), 'gamma');
    await screen.pickSuggestion('Gamma Trade SRL');
    await screen.visible(byText('p', 'Client selectat: Gamma Trade SRL'));
    await screen.type(screen.lineField('Denumire', 1), 'Audit');
    await screen.type(screen.lineField('Preț unitar', 1), '500');

    // No: A stays active and the form keeps what was typed.
    assert.equal(await screen.answerUnsaved(profile, false, () => chooseCompany(driver, beta)), UNSAVED_QUESTION);
    await screen.stillOn(alfa);
    assert.equal(await screen.value(By.id('factura-client')), 'Gamma Trade SRL');
    assert.equal(await screen.value(screen.lineField('Denumire', 1)), 'Audit');
    assert.equal(await screen.seriesShown(), 'FA (implicită)');

    assert.equal(await screen.answerUnsaved(profile, true, () => screen.switchTo(beta)), UNSAVED_QUESTION);
    await screen.waitForStatus(SWITCH_NOTICE);
    await screen.heading('Factura noua');
    await driver.wait(async () => (await screen.seriesShown()) === 'FB (implicită)', WAIT, "B's series");
    assert.equal(await screen.value(By.id('factura-client')), '');
    assert.equal(await screen.value(screen.lineField('Denumire', 1)), '');
    // B pays no VAT: its form has no VAT column.
    assert.equal((await driver.findElements(byText('th', 'Cotă TVA'))).length, 0);

    // What is left to create is B's empty form: refused, nothing stored anywhere.
    await screen.click(byText('button', 'Creează factura'));
    await screen.visible(byText('div', 'Adaugă cel puțin o linie pe factură.'));
    assert.deepEqual(await command(driver, 'list_invoices', { firmaId: beta.id }), []);
    const alfaInvoices = await command(driver, 'list_invoices', { firmaId: alfa.id });
    assert.deepEqual(
      alfaInvoices.map((i) => `${i.seria}${i.numar}`),
      ['FA1'],
    );
  });

  // The articles' and the clients' forms: what A held before, what the form adds, and what B shows after.
  for (const page of [
    {
      what: 'an article',
      path: '/articole',
      title: 'Articole',
      open: '+ Adaugă articol',
      form: 'article-form',
      name: 'articol-denumire',
      added: 'Articol adăugat cu succes.',
      list: 'list_articole',
      alfaBefore: [],
      betaShown: 'Beta Servicii PFA — 0 articole',
      betaHolds: [],
    },
    {
      what: 'a client',
      path: '/clienti',
      title: 'Clienți',
      open: '+ Adaugă client',
      form: 'partner-form',
      name: 'partener-denumire',
      added: 'Client adăugat cu succes.',
      list: 'list_partners',
      alfaBefore: ['Gamma Trade SRL'],
      betaShown: 'Beta Servicii PFA — 1 client',
      betaHolds: ['Delta Impex SRL'],
    },
  ]) {
    test(`${page.what} form filled for A closes with a notice when the header turns to B; B gets nothing of A`, async () => {
      const { driver } = app;
      const names = async (company) =>
        (await command(driver, page.list, { firmaId: company.id })).map((r) => r.denumire);
      await screen.switchTo(alfa);
      await screen.go(page.path);
      await screen.heading(page.title);
      const form = By.css(`[data-testid="${page.form}"]`);
      await screen.click(byText('button', page.open));
      await screen.type(By.id(page.name), 'Salvat pentru Alfa');
      await screen.click(inside('button', 'Adaugă'), await screen.find(form));
      await screen.waitForStatus(page.added);

      await screen.click(byText('button', page.open));
      await screen.type(By.id(page.name), 'Început pentru Alfa');
      // A link of the menu and the header each ask first; no keeps the form, its text and company A.
      const home = By.xpath("//aside//a[normalize-space(.)='Acasă']");
      assert.equal(await screen.answerUnsaved(profile, false, () => screen.click(home)), UNSAVED_QUESTION);
      await screen.heading(page.title);
      assert.equal(await screen.answerUnsaved(profile, false, () => chooseCompany(driver, beta)), UNSAVED_QUESTION);
      await screen.stillOn(alfa);
      assert.equal(await screen.value(By.id(page.name)), 'Început pentru Alfa');

      assert.equal(await screen.answerUnsaved(profile, true, () => screen.switchTo(beta)), UNSAVED_QUESTION);
      // A's success message goes with A; the form begun for A is closed, so its "Adaugă" is no longer there.
      await screen.waitForStatus(SWITCH_NOTICE);
      assert.equal((await driver.findElements(form)).length, 0);
      assert.equal((await driver.findElements(byText('div', page.added))).length, 0);
      await screen.visible(byText('p', page.betaShown));

      assert.deepEqual(await names(beta), page.betaHolds);
      assert.deepEqual((await names(alfa)).sort(), [...page.alfaBefore, 'Salvat pentru Alfa'].sort());
    });
  }

  test('the company form asks before a menu link drops its typed changes; no keeps the settings and the text', async () => {
    const { driver } = app;
    await screen.go('/setari');
    await screen.heading('Setări');
    await screen.click(
      By.xpath("//tr[.//span[normalize-space(.)='Alfa Consult SRL']]//button[normalize-space(.)='Editare']"),
    );
    await screen.type(By.id('firma-telefon'), '0264 123 456');
    const home = By.xpath("//aside//a[normalize-space(.)='Acasă']");
    assert.equal(await screen.answerUnsaved(profile, false, () => screen.click(home)), UNSAVED_QUESTION);
    await screen.heading('Setări');
    assert.equal(await screen.value(By.id('firma-telefon')), '0264 123 456');

    assert.equal(await screen.answerUnsaved(profile, true, () => screen.click(home)), UNSAVED_QUESTION);
    await driver.wait(async () => new URL(await driver.getCurrentUrl()).pathname === '/', WAIT, 'the home screen');
    const { telefon } = (await command(driver, 'list_companies', {})).find((c) => c.id === alfa.id);
    assert.ok(!telefon, `nothing of the dropped form is stored, not ${telefon}`);
  });
});
