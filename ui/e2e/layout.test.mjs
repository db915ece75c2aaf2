// How the screens fit a 1280x800 window, measured in the real program: a first start that ends with a company
// chosen, messages drawn where the user looks, and long names that never push a page sideways, at the default
// and the largest text size.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { EXE, ipc, Profile, reload, startApp } from './app.mjs';
import { Screen, WAIT, byText, literal } from './screen.mjs';

// A name as a careless import leaves it: 100 characters and not one space to break at.
const LONG = 'FIRMA'.padEnd(100, 'X');

class LayoutScreen extends Screen {
  async invoke(name, args) {
    const answer = await ipc(this.driver, 'invoke', name, args);
    assert.ok(answer.ok, `${name}: ${answer.error}`);
    return answer.value;
  }
  /**
   * Every place the page could scroll sideways: the document, the content area, and any box inside it that scrolls
   * or clips. Answers the ones whose content is wider than the box, with the two widths.
   */
  overflowing() {
    return this.driver.executeScript(`
      const wide = [];
      const check = (element, name) => {
        if (element.scrollWidth > element.clientWidth + 1) {
          wide.push(name + ': ' + element.scrollWidth + ' > ' + element.clientWidth);
        }
      };
      check(document.documentElement, 'document');
      const main = document.querySelector('main');
      check(main, 'main');
      for (const element of main.querySelectorAll('*')) {
        const style = getComputedStyle(element);
        if (style.overflowX === 'visible') continue;
        check(element, element.tagName.toLowerCase() + '.' + String(element.className).slice(0, 60));
      }
      // A button cut by its card is not scrolled but still runs past it.
      const area = main.getBoundingClientRect();
      for (const element of main.querySelectorAll('button, td, th, h1, h2, p, select, input')) {
        const box = element.getBoundingClientRect();
        if (box.width > 0 && box.right > area.right + 1) {
          wide.push(element.tagName.toLowerCase() + ' "' + element.textContent.slice(0, 30) + '" ends at ' +
            Math.round(box.right) + ' past ' + Math.round(area.right));
        }
      }
      return wide;`);
  }
  async setTextSize(px) {
    await this.driver.executeScript(`localStorage.setItem('quorv-font-size', arguments[0])`, String(px));
    await reload(this.driver);
    await this.driver.wait(
      async () =>
        (await this.driver.executeScript('return getComputedStyle(document.documentElement).fontSize')) === `${px}px`,
      WAIT,
      `text size ${px}px`,
    );
  }
  /** Whether the element is drawn whole inside the window and not covered by another one at its middle. */
  inView(element) {
    return this.driver.executeScript(
      `const e = arguments[0];
       const box = e.getBoundingClientRect();
       if (box.width === 0 || box.height === 0) return false;
       if (box.top < 0 || box.left < 0 || box.bottom > innerHeight || box.right > innerWidth) return false;
       const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
       return hit !== null && (hit === e || e.contains(hit));`,
      element,
    );
  }
}

before(() => {
  assert.ok(existsSync(EXE), `no program at ${EXE}: build it first (or set QUORVANE_EXE)`);
});

describe('screens that fit the window', () => {
  const profile = new Profile();
  let app;
  before(async () => {
    app = await startApp(profile);
    await app.driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
  });
  after(async () => {
    await app?.stop();
    profile.remove();
  });

  test('a first start: pages lead to creating a company, and the one created becomes the active one', async () => {
    const screen = new LayoutScreen(app.driver);
    assert.deepEqual(
      await app.driver
        .manage()
        .window()
        .getRect()
        .then((r) => [r.width, r.height]),
      [1280, 800],
    );
    // Without any company, a screen of the active company points to creating one instead of choosing one.
    await screen.navigate('Facturare', 'Clienți');
    await screen.visible(By.css('[data-testid="no-company"]'));
    await screen.go('/');
    await screen.waitForText('Bine ai venit în Quorvane Desktop', 'h1');
    await screen.click(byText('a', 'Adaugă firma'));
    const form = await screen.visible(By.css('[data-testid="company-form"]'));
    await screen.type(screen.byLabel('Denumire *'), 'Prima Firmă SRL');
    await screen.type(screen.byLabel('CUI *'), 'RO18547290');
    await form.findElement(By.xpath(".//button[normalize-space(.)='Adaugă']")).click();
    await screen.waitForText('Firmă salvată cu succes.', 'span');
    await app.driver.wait(
      async () => (await screen.find(By.css('header select')).then((s) => s.getAttribute('value'))) !== '',
      WAIT,
      'the header shows the new company as active',
    );
    const [stored] = await screen.invoke('list_companies', {});
    assert.equal(stored.selectata, true);
    await screen.navigate(null, 'Acasă');
    await app.driver.wait(
      async () =>
        (await app.driver.findElements(byText('p', 'Selectează o firmă din meniul din header pentru a continua.')))
          .length === 0 && (await app.driver.findElements(By.css('[data-screen="DashboardPage"] h1'))).length > 0,
      WAIT,
      'the dashboard shows the company',
    );
  });

  test('a refused unit is said beside its form, inside the window', async () => {
    const screen = new LayoutScreen(app.driver);
    await screen.navigate('Setări', 'Setări generale');
    const units = await screen.visible(By.css("section[aria-labelledby='settings-um']"));
    await units.findElement(By.css('#um-cod')).sendKeys('KM1');
    await units.findElement(By.css('#um-denumire')).sendKeys('Kilometru de probă');
    await units.findElement(By.xpath(".//button[normalize-space(.)='Adaugă']")).click();
    await screen.waitForText('Unitate de măsură adăugată.', 'span');
    await units.findElement(By.css('#um-cod')).sendKeys('KM1');
    await units.findElement(By.css('#um-denumire')).sendKeys('Din nou');
    await units.findElement(By.xpath(".//button[normalize-space(.)='Adaugă']")).click();
    const error = await screen.visible(By.css("section[aria-labelledby='settings-um'] [role='alert']"));
    // The refusal in Romanian, after the section's prefix (the message box ends with its close button's "X").
    assert.match(await error.getText(), /^Eroare: Unitatea de măsură cu codul KM1 există deja\./);
    assert.equal(await error.getAttribute('data-tone'), 'error');
    assert.equal(await screen.inView(error), true, 'the error is inside the window');
    // The success before it is gone: one outcome at a time.
    assert.deepEqual(await units.findElements(By.css("[role='status']")), []);
  });

  test('no page scrolls sideways with 100-character names, at 16 px and at 32 px', async () => {
    const screen = new LayoutScreen(app.driver);
    const [firma] = await screen.invoke('list_companies', {});
    await screen.invoke('update_company', { id: firma.id, data: { denumire: LONG, localitate: LONG } });
    const other = await screen.invoke('create_company', { data: { denumire: `${LONG}B`, cui: 'RO30615466' } });
    const client = await screen.invoke('create_partner', {
      data: { firma_id: firma.id, denumire: LONG, cui: 'RO14399840', localitate: LONG, judet: LONG },
    });
    const invoice = await screen.invoke('create_invoice', {
      data: {
        firma_id: firma.id,
        partener_id: client.id,
        seria: 'LG',
        numar: 1,
        data_emitere: '2026-12-01',
        linii: [{ denumire: 'Servicii', cantitate: 1, pret_unitar: 10, cota_tva: '21' }],
      },
    });
    await screen.invoke('create_articol', { data: { firma_id: firma.id, denumire: LONG, cod: LONG.slice(0, 30) } });
    // The header's switch shows TEST, the word that must stay in sight.
    await screen.invoke('toggle_test_mode', { firmaId: firma.id });
    assert.ok(other.id);

    const pages = [
      ['Setări', 'Setări generale', 'SettingsPage'],
      ['Facturare', 'Clienți', 'ClientsPage'],
      ['Facturare', 'Articole', 'ArticlesPage'],
      ['Setări', 'Autorizare', 'AuthorizationPage'],
    ];
    for (const px of [16, 32]) {
      await screen.setTextSize(px);
      for (const [group, label, name] of pages) {
        await screen.navigate(group, label);
        await screen.visible(By.css(`[data-screen="${name}"]`));
        // The long name is on the page before it is measured.
        await screen.find(By.xpath(`//main//*[contains(normalize-space(.), ${literal(LONG.slice(0, 40))})]`));
        assert.deepEqual(await screen.overflowing(), [], `${name} at ${px}px`);
      }
      // The header may draw its buttons afresh while a query settles: the button is looked up again each try.
      const testInView = async () => {
        try {
          return await screen.inView(await screen.visible(By.xpath("//header//button[normalize-space(.)='TEST']")));
        } catch (error) {
          if (error.name === 'StaleElementReferenceError') return false;
          throw error;
        }
      };
      await app.driver.wait(testInView, WAIT, `TEST in sight at ${px}px`);
      // The header does not scroll; what matters is that each of its controls is drawn inside it.
      const outside = await app.driver.executeScript(`
        const header = document.querySelector('header').getBoundingClientRect();
        return [...document.querySelectorAll('header button, header select')]
          .map((e) => [e.textContent.slice(0, 20), e.getBoundingClientRect()])
          .filter(([, b]) => b.left < header.left - 1 || b.right > header.right + 1 || b.right > innerWidth)
          .map(([text, b]) => text + ' ' + Math.round(b.left) + '-' + Math.round(b.right));`);
      assert.deepEqual(outside, [], `the header's controls fit at ${px}px`);
      const select = await screen.find(By.css('header select'));
      assert.equal(await select.getAttribute('title'), `${LONG} (${firma.cui})`);
    }
    await screen.setTextSize(16);
    // The invoice's detail names its client in its title and in its card. (At 32 px its lines' table is wider than the
    // window whatever the names: measured at the default size only.)
    await screen.go(`/factura/${invoice.id}`);
    await screen.visible(By.css('[data-screen="InvoiceDetailPage"]'));
    await screen.find(By.xpath(`//main//h1/following-sibling::p[contains(., ${literal(LONG.slice(0, 40))})]`));
    assert.deepEqual(await screen.overflowing(), [], 'InvoiceDetailPage at 16px');
    await screen.go('/');
  });

  test('a 60-character unit wraps in the invoice detail: "TVA linie" stays in sight, nothing scrolls sideways', async () => {
    const screen = new LayoutScreen(app.driver);
    await screen.setTextSize(16);
    const [firma] = await screen.invoke('list_companies', {});
    const unit = 'UNITATEDEMASURA'.padEnd(60, 'X');
    const client = await screen.invoke('create_partner', { data: { firma_id: firma.id, denumire: 'Client Unitate' } });
    const invoice = await screen.invoke('create_invoice', {
      data: {
        firma_id: firma.id,
        partener_id: client.id,
        seria: 'UM',
        numar: 1,
        data_emitere: '2026-12-02',
        linii: [{ denumire: LONG, um: unit, cantitate: 1, pret_unitar: 10, cota_tva: '21' }],
      },
    });
    await screen.go(`/factura/${invoice.id}`);
    await screen.find(By.xpath(`//table[@data-testid='invoice-lines']//td[normalize-space(.)=${literal(unit)}]`));
    assert.deepEqual(await screen.overflowing(), [], 'InvoiceDetailPage with a 60-character unit');
    const vat = await screen.find(
      By.xpath("//table[@data-testid='invoice-lines']//th[normalize-space(.)='TVA linie']"),
    );
    await app.driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', vat);
    assert.equal(await screen.inView(vat), true, '"TVA linie" is inside the window');
    await screen.go('/');
  });

  test('a client with invoices and a company with documents are not deleted, and the screens say why', async () => {
    const screen = new LayoutScreen(app.driver);
    const [firma] = (await screen.invoke('list_companies', {})).filter((c) => c.selectata);
    const client = await screen.invoke('create_partner', {
      data: { firma_id: firma.id, denumire: 'Client Cu Facturi' },
    });
    for (const numar of [1, 2, 3]) {
      await screen.invoke('create_invoice', {
        data: {
          firma_id: firma.id,
          partener_id: client.id,
          seria: 'DEL',
          numar,
          data_emitere: '2026-12-03',
          linii: [{ denumire: 'Servicii', cantitate: 1, pret_unitar: 10, cota_tva: '21' }],
        },
      });
    }
    profile.scriptDialogs([
      { op: 'dialog:ask', answer: true },
      { op: 'dialog:ask', answer: true },
    ]);
    await screen.navigate('Facturare', 'Clienți');
    const row = await screen.visible(By.xpath("//tr[td[normalize-space(.)='Client Cu Facturi']]"));
    await row.findElement(By.xpath(".//button[normalize-space(.)='Șterge']")).click();
    const refusal = await screen.visible(
      By.xpath("//*[normalize-space(.)='Clientul nu poate fi șters: are 3 facturi emise.']"),
    );
    assert.equal(await screen.inView(refusal), true, 'the refusal is inside the window');
    assert.equal(
      (await screen.invoke('list_partners', { firmaId: firma.id })).some((p) => p.id === client.id),
      true,
    );

    await screen.navigate('Setări', 'Setări generale');
    const companies = await screen.visible(By.css("section[aria-labelledby='settings-firme']"));
    const companyRow = await companies.findElement(By.xpath(`.//tr[.//span[@title=${literal(firma.denumire)}]]`));
    await companyRow.findElement(By.xpath(".//button[normalize-space(.)='Șterge']")).click();
    const message = await screen.visible(By.css("section[aria-labelledby='settings-firme'] [role='alert']"));
    const text = await message.getText();
    assert.match(text, /^Eroare: Firma nu poate fi ștearsă: are documente emise: \d+ facturi/);
    assert.doesNotMatch(text, /Database error|FOREIGN KEY/);
    assert.ok((await screen.invoke('list_companies', {})).some((c) => c.id === firma.id));
  });

  test('one look across pages: one content width, one delete button, one control height', async () => {
    const screen = new LayoutScreen(app.driver);
    const pages = [
      ['Setări', 'Setări generale', 'SettingsPage'],
      ['Facturare', 'Clienți', 'ClientsPage'],
      ['Facturare', 'Articole', 'ArticlesPage'],
      ['Setări', 'Autorizare', 'AuthorizationPage'],
      [null, 'Documentație', 'DocumentationPage'],
      [null, 'Despre', 'AboutPage'],
    ];
    const widths = {};
    const deleteLooks = {};
    for (const [group, label, name] of pages) {
      await screen.navigate(group, label);
      const page = await screen.visible(By.css(`[data-screen="${name}"]`));
      widths[name] = Math.round((await page.getRect()).width);
      const looks = await app.driver.executeScript(
        `return [...document.querySelectorAll('main button')]
          .filter((b) => b.textContent.trim() === 'Șterge')
          .map((b) => { const s = getComputedStyle(b); return s.backgroundColor + ' ' + s.color + ' ' + s.fontSize; });`,
      );
      if (looks.length > 0) deleteLooks[name] = [...new Set(looks)];
    }
    const [first] = Object.values(widths);
    for (const [name, width] of Object.entries(widths)) assert.equal(width, first, `${name} is as wide as the others`);
    // Settings (units, companies), clients and articles each have a row to delete; all draw it alike.
    assert.deepEqual(Object.keys(deleteLooks).sort(), ['ArticlesPage', 'ClientsPage', 'SettingsPage']);
    const [look] = Object.values(deleteLooks)[0];
    for (const [name, shown] of Object.entries(deleteLooks)) assert.deepEqual(shown, [look], `"Șterge" on ${name}`);

    // The VAT rate's add row: fields, the drop-down and the button stand on one line at one height.
    await screen.navigate('Setări', 'Setări generale');
    const row = await screen.visible(By.xpath("//input[@id='cota-cod']/ancestor::div[contains(@class,'flex')][1]"));
    const boxes = await app.driver.executeScript(
      `return [...arguments[0].querySelectorAll('input, select, button')].map((e) => {
         const b = e.getBoundingClientRect();
         return [e.id || e.textContent.trim(), Math.round(b.top), Math.round(b.height)];
       });`,
      row,
    );
    assert.equal(boxes.length, 5);
    for (const [what, top, height] of boxes) {
      assert.equal(height, boxes[0][2], `${what} is as tall as the first control`);
      assert.equal(top, boxes[0][1], `${what} stands on the row's line`);
    }
  });
});
