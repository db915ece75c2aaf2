// The invoice editor's and detail screen's page model, shared by the end-to-end tests that drive them, and the
// core's commands called from the page.
import { By } from 'selenium-webdriver';
import { Screen, WAIT, literal } from './screen.mjs';

/** Text as a user reads it: the no-break space of the money format is a space. */
const plain = (text) => text.replace(/\u00a0/g, ' ');

export { command } from './app.mjs';

/** The editor's and the detail screen's own helpers. */
export class EditorScreen extends Screen {
  /** Waits for the screen's title; looked up afresh each time, as screens replace it. */
  async heading(text) {
    await this.driver.wait(
      async () =>
        (await this.driver.executeScript(`return document.querySelector('main h1')?.textContent ?? null;`)) === text,
      WAIT,
      `title ${text}`,
    );
  }
  async waitForMessage(text) {
    await this.driver.wait(
      async () => {
        const boxes = await this.driver.findElements(By.css('[data-testid="detail-message"] span'));
        for (const box of boxes) if (plain(await box.getText()) === text) return true;
        return false;
      },
      WAIT,
      `message ${text}`,
    );
  }
  /** The value shown beside a label in a card of the detail screen. */
  async cardValue(label) {
    const dd = await this.visible(By.xpath(`//dt[normalize-space(.)=${literal(label)}]/following-sibling::dd[1]`));
    return plain(await dd.getText());
  }
  async waitForCardValue(label, value) {
    await this.driver.wait(
      async () => (await this.cardValue(label).catch(() => '')) === value,
      WAIT,
      `${label} ${value}`,
    );
  }
  /** The rows of a table, each as its cells' texts joined with " | ". */
  tableRows(css) {
    return this.driver.executeScript(
      `return [...document.querySelectorAll(arguments[0] + ' tr')].map((r) =>
         [...r.cells].map((c) => c.textContent.replace(/\\u00a0/g, ' ').trim()).join(' | '));`,
      css,
    );
  }
  lineField(what, position) {
    return By.css(`[aria-label="${what} linia ${position}"]`);
  }
  /** Picks a suggestion of the open list under a field by the text it starts with. */
  async pickSuggestion(startsWith) {
    await this.click(By.xpath(`//ul[@role='listbox']/li[starts-with(normalize-space(.), ${literal(startsWith)})]`));
  }
  async invoiceIdFromUrl() {
    let id = null;
    await this.driver.wait(
      async () => {
        const m = /\/factura\/(\d+)$/.exec(await this.driver.getCurrentUrl());
        id = m ? Number(m[1]) : null;
        return id !== null;
      },
      WAIT,
      'the detail screen',
    );
    return id;
  }
}
