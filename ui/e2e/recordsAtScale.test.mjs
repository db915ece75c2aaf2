// The clients and articles of a large company in the real window: each screen shows its first rows with only those
// in its box drawn, finds one record by a search typed without diacritics, reaches its last row, and a new search
// starts at the top of its results. A proformas list whose rows have different heights (some customers' names take
// two lines) is scrolled to its very last proforma.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { appEnvironment, EXE } from './app.mjs';
import { By, startWithCompany, WAIT } from './einvoicing.mjs';

const RECORDS = 3000;
const PROFORMAS = 4000;
const CLI = process.env.QUORVANE_CLI ?? join(dirname(EXE), 'quorvane-cli');
const pad = (i) => String(i).padStart(4, '0');

/** Runs the commands through quorvane-cli on the program's own data file (the program keeps running on it). */
function runCommands(profile, commands) {
  const input = commands.map((c) => JSON.stringify(c)).join('\n') + '\n';
  const out = execFileSync(CLI, [], { input, env: appEnvironment(profile), maxBuffer: 64 * 1024 * 1024 });
  const answers = out
    .toString()
    .trim()
    .split('\n')
    .map((line) => JSON.parse(line));
  const failed = answers.find((a) => !a.ok);
  if (failed) throw new Error(`quorvane-cli: ${failed.error}`);
  return answers.map((a) => a.value);
}

/** Sorted as the core lists them: by name, text compared by its characters' codes. */
const byName = (names) => [...names].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));

const CLIENTS = [
  ...Array.from({ length: RECORDS - 1 }, (_, i) => `CLIENT ${pad(i + 1)} SRL`),
  'Ștefănescu Construct SRL',
];
const ARTICLES = [...Array.from({ length: RECORDS - 1 }, (_, i) => `ARTICOL ${pad(i + 1)}`), 'Șantier mobil'];

/** The drawn rows of a screen's list (by a data attribute of theirs) and its scroll box. */
class RecordList {
  constructor(screen, attribute, box) {
    this.s = screen;
    this.attribute = attribute;
    this.box = box;
  }
  names() {
    return this.s.driver.executeScript(
      `return [...document.querySelectorAll('tr[data-' + arguments[0] + ']')].map((r) => r.getAttribute('data-' + arguments[0]))`,
      this.attribute,
    );
  }
  async waitFor(description, check) {
    let last;
    await this.s.driver
      .wait(async () => {
        last = await this.names();
        return check(last);
      }, WAIT)
      .catch(() => {
        throw new Error(
          `${description}; rows: ${JSON.stringify(last?.slice(0, 8))}…${JSON.stringify(last?.slice(-3))}`,
        );
      });
    return last;
  }
  scrollTop() {
    return this.s.driver.executeScript(`return document.querySelector(arguments[0]).scrollTop`, this.box);
  }
  /** Scrolls the box to its end, again while rows are on the way, until the last row is drawn and in view. */
  async reachLast(name) {
    let seen;
    await this.s.driver
      .wait(async () => {
        seen = await this.s.driver.executeScript(
          `const box = document.querySelector(arguments[0]);
           box.scrollTop = box.scrollHeight;
           const rows = [...box.querySelectorAll('tr[data-' + arguments[1] + ']')];
           const last = rows.at(-1);
           if (!last) return null;
           const r = last.getBoundingClientRect();
           const b = box.getBoundingClientRect();
           return { name: last.getAttribute('data-' + arguments[1]), inView: r.top >= b.top && r.bottom <= b.bottom + 1 };`,
          this.box,
          this.attribute,
        );
        return seen?.name === name && seen.inView;
      }, WAIT)
      .catch(() => {
        throw new Error(`last row ${name} not reached; last drawn: ${JSON.stringify(seen)}`);
      });
  }
}

describe('clients, articles and proformas of a large company', () => {
  let ctx;
  before(async () => {
    ctx = await startWithCompany();
    await ctx.app.driver.manage().window().setRect({ width: 1280, height: 800 });
    const { profile, firmaId } = ctx;
    runCommands(profile, [
      ...CLIENTS.map((denumire, i) => ({
        cmd: 'create_partner',
        args: { data: { firma_id: firmaId, denumire, cui: `RO${1000000 + i}`, localitate: 'Cluj-Napoca' } },
      })),
      ...ARTICLES.map((denumire, i) => ({
        cmd: 'create_articol',
        args: { data: { firma_id: firmaId, denumire, cod: `A${pad(i + 1)}`, pret: 10 + i, tip: 'produs' } },
      })),
    ]);
    await ctx.screen.reload();
  });
  after(() => ctx?.stop());

  for (const c of [
    {
      what: 'clients',
      nav: 'Clienți',
      heading: 'Clienți',
      attribute: 'client',
      box: '[data-testid="clienti-scroll"]',
      // The company's own customer, made at its start, is one more.
      names: byName([...CLIENTS, 'BETA CONSULT SRL']),
      count: ['3.001 clienți', '1 din 3.001 clienți'],
      search: 'stefan',
      found: 'Ștefănescu Construct SRL',
      narrower: 'client 29',
    },
    {
      what: 'articles',
      nav: 'Articole',
      heading: 'Articole',
      attribute: 'article',
      box: '[data-testid="articole-scroll"]',
      names: byName(ARTICLES),
      count: ['3.000 de articole', '1 din 3.000 de articole'],
      search: 'SANTIER',
      found: 'Șantier mobil',
      narrower: 'articol 29',
    },
  ]) {
    test(`the ${c.what}: first rows, one found without diacritics, the last reached, a new search from the top`, async () => {
      const { screen } = ctx;
      const list = new RecordList(screen, c.attribute, c.box);
      await screen.navigate('Facturare', c.nav);
      await screen.waitForText(c.heading, 'h1');
      await screen.waitForText(`ALFA SOFTWARE SRL — ${c.count[0]}`, 'p');

      const first = await list.waitFor('first rows', (rows) => rows[0] === c.names[0]);
      assert.deepEqual(first.slice(0, 3), c.names.slice(0, 3));
      assert.ok(first.length < 100, `${first.length} rows drawn`);

      await list.reachLast(c.names.at(-1));

      // Found by the core, typed without its diacritics and in any case; the heading counts it among all.
      await screen.type(By.css('input[aria-label="Caută"]'), c.search);
      await list.waitFor(`${c.found} alone`, (rows) => rows.length === 1 && rows[0] === c.found);
      await screen.waitForText(`ALFA SOFTWARE SRL — ${c.count[1]}`, 'p');

      // From the end of the whole list, a new search shows its first matches at the top of the box.
      await screen.type(By.css('input[aria-label="Caută"]'), '');
      await list.waitFor('the whole list again', (rows) => rows.length > 10);
      await list.reachLast(c.names.at(-1));
      await screen.type(By.css('input[aria-label="Caută"]'), c.narrower);
      const matches = c.names.filter((n) => n.toLowerCase().includes(c.narrower));
      await list.waitFor('the first matches', (rows) => rows[0] === matches[0]);
      assert.equal(await list.scrollTop(), 0);
    });
  }

  test('a proformas list whose rows differ in height is scrolled to its very last proforma', async () => {
    const { screen, profile, firmaId, partnerId } = ctx;
    // The newest proformas go to a customer whose long name takes several lines in its cell, the others to one whose
    // name takes one: the rows drawn first are much higher than those at the end.
    const [longName] = runCommands(profile, [
      {
        cmd: 'create_partner',
        args: { data: { firma_id: firmaId, denumire: `SOCIETATEA ${'FOARTE LUNGĂ DE CONSTRUCȚII '.repeat(6)}SRL` } },
      },
    ]);
    const sql = `
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${PROFORMAS})
      INSERT INTO proforme (firma_id, partener_id, seria, numar, data_emitere, total)
        SELECT ${firmaId}, CASE WHEN i > ${PROFORMAS - 40} THEN ${longName.id} ELSE ${partnerId} END, 'PF', i,
               date('2026-12-01', '-' || (${PROFORMAS} - i) || ' days'), 100 FROM n;`;
    execFileSync('sqlite3', [join(profile.appdata, 'quorvane', 'quorvane.db')], { input: sql });
    await screen.reload();
    await screen.navigate('Facturare', 'Proforme');
    await screen.waitForText('Facturi proforme', 'h1');
    const list = new RecordList(screen, 'proforma', '[data-testid="proforme-scroll"]');
    await list.waitFor('newest first', (rows) => rows[0] === `PF${PROFORMAS}`);
    const heightOf = (name) =>
      screen.driver.executeScript(
        `return document.querySelector('tr[data-proforma="' + arguments[0] + '"]').getBoundingClientRect().height`,
        name,
      );
    const first = await heightOf(`PF${PROFORMAS}`);
    await list.reachLast('PF1');
    const last = await heightOf('PF1');
    assert.ok(first > last * 2, `rows of ${first} and ${last} pixels`);
    // Back to the top in one jump (the scroll bar dragged up, or Home): the screen stays, its newest rows drawn.
    await screen.driver.executeScript(`document.querySelector(arguments[0]).scrollTop = 0;`, list.box);
    await list.waitFor('newest first again', (rows) => rows[0] === `PF${PROFORMAS}`);
    await screen.driver.sleep(1000);
    assert.equal((await screen.driver.findElements(By.css('main input[aria-label="Caută"]'))).length, 1);
    assert.equal(await heightOf(`PF${PROFORMAS}`), first);
  });
});
