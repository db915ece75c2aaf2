// The page helpers every screen model of the end-to-end tests builds on: XPath locators by exact text, and a base
// class that waits for elements the way a user waits for them to appear (present, visible, enabled) before acting.
import { By, Key, Select, until } from 'selenium-webdriver';

// What should appear is awaited generously: the suite runs beside builds and other suites on the same machine.
export const WAIT = 30000;

/** An XPath literal for any text (quotes included). */
export function literal(text) {
  if (!text.includes("'")) return `'${text}'`;
  return `concat('${text.split("'").join(`', "'", '`)}')`;
}

/** An element of this tag anywhere on the page whose text is exactly this. */
export const byText = (tag, text) => By.xpath(`//${tag}[normalize-space(.)=${literal(text)}]`);
/** The same, below a given element. */
export const inside = (tag, text) => By.xpath(`.//${tag}[normalize-space(.)=${literal(text)}]`);

/** The header's company selector, once it is there. */
export function companySelector(driver) {
  return driver.wait(until.elementLocated(By.css('select[aria-label="Firma activă"]')), WAIT);
}

/** Chooses the company in the header's selector, as a user does. */
export async function chooseCompany(driver, company) {
  const select = await companySelector(driver);
  await driver.wait(
    until.elementLocated(By.css(`select[aria-label="Firma activă"] option[value="${company.id}"]`)),
    WAIT,
  );
  await new Select(select).selectByValue(String(company.id));
}

/**
 * Resolves once the page has handled every answer the program gave it before this call: the shell answers the page's
 * calls in the order it finishes them, so a command sent now answers after a dialog already answered, and the core
 * serves the commands waiting for its database in turn, so one the page sent in reaction goes first. Two frames then
 * put on screen what those answers changed. A check that something did NOT happen after an action (a "no" to a
 * question, a cancelled dialog, a key that must do nothing) waits for the action's own sign (the dialog in the
 * profile's log, say), then for this, instead of sleeping.
 */
export async function settled(driver) {
  const answer = await driver.executeAsyncScript(`
    const done = arguments[0];
    const drawn = () => requestAnimationFrame(() => requestAnimationFrame(() => done(true)));
    window.__QUORVANE_IPC__.invoke('get_active_company', {}).then(drawn, (e) => done(String(e)));`);
  if (answer !== true) throw new Error(`the page did not settle: ${answer}`);
}

export class Screen {
  constructor(driver) {
    this.driver = driver;
  }
  /** The first element the locator finds, on the page or below `within`, once there is one. */
  find(locator, within = this.driver) {
    return within === this.driver
      ? this.driver.wait(until.elementLocated(locator), WAIT)
      : this.driver.wait(async () => (await within.findElements(locator))[0], WAIT);
  }
  /**
   * The first element the locator finds, once it is shown. A page on its way out still holds elements the locator
   * matches (a heading of the same tag, a row being replaced); one that goes away meanwhile is looked up afresh.
   */
  visible(locator, within = this.driver) {
    return this.driver.wait(
      async () => {
        try {
          const [element] = await within.findElements(locator);
          return element && (await element.isDisplayed()) ? element : null;
        } catch (e) {
          if (e.name === 'StaleElementReferenceError') return null;
          throw e;
        }
      },
      WAIT,
      `${locator} not shown`,
    );
  }
  async click(locator, within) {
    const element = await this.visible(locator, within);
    await this.driver.wait(until.elementIsEnabled(element), WAIT);
    await element.click();
  }
  /** Replaces a field's text by typing, as a user would (select all, delete, type); resolves with the field. */
  async type(locator, text) {
    const element = await this.visible(locator);
    await element.click();
    await element.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    if (text !== '') await element.sendKeys(text);
    return element;
  }
  /** See settled(). */
  settled() {
    return settled(this.driver);
  }
  value(locator) {
    return this.find(locator).then((e) => e.getAttribute('value'));
  }
  /** Waits until some element shows exactly this text. */
  waitForText(text, tag = '*') {
    return this.visible(byText(tag, text));
  }
  /** Opens a screen from the sidebar, opening its group first when it is closed. */
  async navigate(group, label) {
    if (group) {
      const toggle = await this.find(By.xpath(`//aside//button[normalize-space(.)=${literal(group)}]`));
      if ((await toggle.getAttribute('aria-expanded')) !== 'true') await toggle.click();
    }
    await this.click(By.xpath(`//aside//a[normalize-space(.)=${literal(label)}]`));
  }
  /** Goes to an address of the interface the way a link does (no page load; for screens without a sidebar entry). */
  async go(path) {
    await this.driver.executeScript(
      `window.history.pushState({}, '', arguments[0]); window.dispatchEvent(new PopStateEvent('popstate'));`,
      path,
    );
  }
  byId(id) {
    return By.css(`#${id}`);
  }
  /** The field a label names. */
  byLabel(label) {
    return By.xpath(`//*[@id=//label[normalize-space(.)=${literal(label)}]/@for]`);
  }
}
