// Shared set-up of the e-invoicing screens' end-to-end tests: the fakes of the tax authority, the real program on a
// fresh data folder, a company with a customer and an access token, and the page helpers the screens' models use.
import { By, until } from 'selenium-webdriver';
import { Profile, ipc, reload, startApp } from './app.mjs';
import { startFakeServices } from './fakeServices.mjs';
import { Screen, WAIT } from './screen.mjs';

export { WAIT, byText, inside, literal } from './screen.mjs';
export const COMPANY_CUI = '18547290';

const staleAsEmpty = (e) => (e.name === 'StaleElementReferenceError' ? '' : Promise.reject(e));

/** The base helpers, with the message banner, reloads and the core's commands the e-invoicing screens need. */
export class EInvoicingScreen extends Screen {
  /** Waits until the screen's message banner reads exactly this text (or matches this pattern); resolves with it. */
  async waitForMessage(text) {
    let last = '';
    await this.driver
      .wait(async () => {
        const boxes = await this.driver.findElements(By.css('[data-screen] [role="status"] [data-message]'));
        // A banner replaced by the next message while it is read is read again on the next look.
        last = boxes.length ? await boxes[0].getText().catch(staleAsEmpty) : '';
        return text instanceof RegExp ? text.test(last) : last === text;
      }, WAIT)
      .catch(() => {
        throw new Error(`message "${text}" never shown; last: "${last}"`);
      });
    return last;
  }
  /** Reloads the interface (its cached lists start afresh), as after data made behind its back. */
  async reload() {
    await reload(this.driver);
  }
  async invoke(name, args) {
    const answer = await ipc(this.driver, 'invoke', name, args);
    if (!answer.ok) throw new Error(`${name}: ${answer.error}`);
    return answer.value;
  }
}

/**
 * Starts the fakes and the program on a fresh data folder, pointed at the fakes, and waits for the interface. Resolves
 * with {profile, fakes, app, stop}.
 */
export async function startWithFakes() {
  const profile = new Profile();
  const fakes = await startFakeServices({ pendingPolls: 1 });
  Object.assign(process.env, fakes.env);
  const app = await startApp(profile);
  const stop = async () => {
    await app?.stop();
    await fakes?.stop();
    profile.remove();
  };
  try {
    await app.driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
  } catch (e) {
    await stop();
    throw e;
  }
  return { profile, fakes, app, stop };
}

/**
 * Starts the fakes and the program, and makes the active company (with a customer and a stored token) through the
 * core's commands, then reloads the page so the interface starts on it. Resolves with {profile, fakes, app, screen,
 * firmaId, partnerId, stop}.
 */
export async function startWithCompany({ testMode = false } = {}) {
  const { profile, fakes, app, stop } = await startWithFakes();
  try {
    const screen = new EInvoicingScreen(app.driver);
    const company = await screen.invoke('create_company', {
      data: {
        denumire: 'ALFA SOFTWARE SRL',
        cui: COMPANY_CUI,
        adresa: 'Str. Memorandumului 28',
        localitate: 'Cluj-Napoca',
        judet: 'Cluj',
        tara: 'Romania',
        iban: 'RO49AAAA1B31007593840000',
      },
    });
    await screen.invoke('select_company', { id: company.id });
    if (testMode) await screen.invoke('toggle_test_mode', { firmaId: company.id });
    await screen.invoke('save_token', {
      firmaId: company.id,
      accessToken: 'e2e-access-token',
      refreshToken: 'e2e-refresh-token',
      expiresIn: 3600,
    });
    const partner = await screen.invoke('create_partner', {
      data: {
        firma_id: company.id,
        denumire: 'BETA CONSULT SRL',
        cui: '30615466',
        adresa: 'Str. Victoriei 5',
        localitate: 'Bucuresti',
        judet: 'Bucuresti',
        tara: 'Romania',
      },
    });
    await screen.reload();
    return { profile, fakes, app, screen, firmaId: company.id, partnerId: partner.id, stop };
  } catch (e) {
    await stop();
    throw e;
  }
}

/** An invoice of the company, made through the core. */
export function createInvoice(screen, firmaId, partnerId, { numar, data, pret = 100, moneda = 'RON' }) {
  return screen.invoke('create_invoice', {
    data: {
      firma_id: firmaId,
      partener_id: partnerId,
      seria: 'FCT',
      numar,
      data_emitere: data,
      moneda,
      linii: [{ denumire: 'Servicii', cantitate: 1, pret_unitar: pret, cota_tva: '21' }],
    },
  });
}

/** A small UBL invoice as another company would send it. */
export function ublInvoice({ id, date, supplier, supplierCui, customer, customerCui, amount, currency = 'RON' }) {
  return `<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
 xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
 xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:CustomizationID>urn:cen.eu:en16931:2017#compliant#urn:efactura.mfinante.ro:CIUS-RO:1.0.1</cbc:CustomizationID>
  <cbc:ID>${id}</cbc:ID>
  <cbc:IssueDate>${date}</cbc:IssueDate>
  <cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>
  <cbc:DocumentCurrencyCode>${currency}</cbc:DocumentCurrencyCode>
  <cac:AccountingSupplierParty><cac:Party>
    <cac:PartyTaxScheme><cbc:CompanyID>${supplierCui}</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
    <cac:PartyLegalEntity><cbc:RegistrationName>${supplier}</cbc:RegistrationName></cac:PartyLegalEntity>
  </cac:Party></cac:AccountingSupplierParty>
  <cac:AccountingCustomerParty><cac:Party>
    <cac:PartyTaxScheme><cbc:CompanyID>${customerCui}</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
    <cac:PartyLegalEntity><cbc:RegistrationName>${customer}</cbc:RegistrationName></cac:PartyLegalEntity>
  </cac:Party></cac:AccountingCustomerParty>
  <cac:LegalMonetaryTotal>
    <cbc:TaxExclusiveAmount currencyID="${currency}">${amount}</cbc:TaxExclusiveAmount>
    <cbc:PayableAmount currencyID="${currency}">${amount}</cbc:PayableAmount>
  </cac:LegalMonetaryTotal>
</Invoice>
`;
}

export { By, until, ipc };
