// The screens of a large company in the real window, each beside the same screen of a company with 100 records of
// each kind. The large company: 100,000 invoices of 1 to 5 lines, 20,000 receipts, 10,000 proformas, 20,000 clients,
// 5,000 articles and 50,000 messages, spread over five years and over the clients as payers; both companies also
// hold an invoice of 5 lines and one of 500. Per case and company, medians of RUNS (3) runs, each in a fresh window:
// - first rows: from asking for the screen to its first rows (for the editor, its client field; for the receipt
//   form, from the click on its button to its payer field);
// - block: the longest main-thread block (the largest gap between animation frames, less one frame) while the
//   screen opens and settles, and while each measured key is answered;
// - first letters, last key, clear: for a field with a search or suggestions, from a key to the last change it
//   makes in the page, once the page has settled: each of the first three letters typed in the empty field (the
//   slowest of them), the last key of the search (without diacritics), once the page shows a match, and emptying
//   the field with select-all and backspace;
// - core: the time the core takes to answer the search's command, asked from the page through the bridge;
// - last row: for the long lists, from the first scroll to the list's last row shown in the window;
// - memory: the web process's resident memory after the case (and its peak).
// A case that cannot be measured (no rows, no match, last row never reached) fails the run.
// The two companies are seeded first; every case then runs in turn for each, the order swapped from run to run, so
// that the machine's load falls alike on both figures. Run through bench/screens_at_scale.sh.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { By, until } from '../ui/e2e/einvoicing.mjs';
import { Profile, startApp } from '../ui/e2e/app.mjs';

// Resolved where the end-to-end client installs it.
const { Key } = createRequire(new URL('../ui/e2e/package.json', import.meta.url))('selenium-webdriver');

const CLI = process.env.QUORVANE_CLI;
const RUNS = Number(process.env.RUNS ?? 3);
const ONLY = process.env.CASES ? process.env.CASES.split(',') : null;

const SMALL = { invoices: 100, receipts: 100, proformas: 100, clients: 100, articles: 100, messages: 100 };
const LARGE = { invoices: 100000, receipts: 20000, proformas: 10000, clients: 20000, articles: 5000, messages: 50000 };

/** A row of the list is on the screen: for lists without a row mark, one of the names the seed gave them. */
const rowOf = {
  invoices: '[data-testid^="invoice-row-"]',
  transmit: 'tr[data-invoice-id]',
  receipts: 'tr[data-receipt]',
  proformas: 'tr[data-proforma]',
  messages: 'tr[data-message-id]',
  errors: 'main li[data-report-id]',
};

// Searches typed as Romanians type them: without diacritics, in lower case, a number with a dash.
const CASES = [
  {
    name: 'facturi',
    path: '/facturi',
    ready: rowOf.invoices,
    search: { field: '#facturi-cautare', text: 'stefanescu 00012', command: 'list_invoices' },
    last: (m) => `[data-testid="invoice-row-${m.oldestInvoice}"]`,
  },
  {
    name: 'facturi GV-',
    path: '/facturi',
    ready: rowOf.invoices,
    search: { field: '#facturi-cautare', text: 'gv-19', shown: 'gv19', command: 'list_invoices' },
  },
  { name: 'depunere', path: '/depunere', ready: rowOf.transmit },
  {
    name: 'incasari',
    path: '/incasari',
    ready: rowOf.receipts,
    search: { field: 'main input[aria-label="Caută"]', text: 'ch-12', first: 'ste', command: 'list_chitante' },
    last: () => 'tr[data-receipt="CH-1"]',
  },
  {
    name: 'proforme',
    path: '/proforme',
    ready: rowOf.proformas,
    search: { field: 'main input[aria-label="Caută"]', text: 'pf-10', shown: 'pf10', command: 'list_proforme' },
    last: () => 'tr[data-proforma="PF1"]',
  },
  { name: 'primite', path: '/primite', ready: rowOf.messages },
  { name: 'depuse', path: '/depuse', ready: rowOf.messages },
  { name: 'erori', path: '/erori', ready: rowOf.errors },
  {
    name: 'clienti',
    path: '/clienti',
    ready: (m) => ({ text: m.firstClient }),
    search: { field: 'main input[placeholder^="Caută"]', text: 'stefanescu 00012', command: 'list_partners' },
    last: (m) => ({ text: m.lastClient }),
  },
  {
    name: 'articole',
    path: '/articole',
    ready: (m) => ({ text: m.firstArticle }),
    search: { field: 'main input[placeholder^="Caută"]', text: 'surub m00004', command: 'list_articole' },
    last: (m) => ({ text: m.lastArticle }),
  },
  // The receipt form: first rows is its opening, from the click to its payer field.
  {
    name: 'incasare noua',
    path: '/incasari',
    ready: rowOf.receipts,
    button: { label: '+ Înregistrare încasare', ready: '#incasare-platitor' },
    suggest: [{ field: '#incasare-platitor', text: 'stefanescu 00012' }],
  },
  // The first screen of every start, its cards' counts: measured from the page's own start, reloaded.
  { name: 'acasa', path: '/', reload: true, ready: { text: 'în aplicație' } },
  {
    name: 'editor',
    path: '/factura/noua',
    ready: '#factura-client',
    suggest: [
      { field: '#factura-client', text: 'stefanescu 00012', clear: true },
      { field: 'input[aria-label="Denumire linia 1"]', text: 'surub m00004', clear: true },
    ],
  },
  { name: 'detaliu 5', path: (m) => `/factura/${m.fiveLines}`, ready: '[data-testid="invoice-lines"] tbody tr' },
  { name: 'detaliu 500', path: (m) => `/factura/${m.fiveHundredLines}`, ready: '[data-testid="invoice-lines"] tbody tr' },
].filter((c) => !ONLY || ONLY.includes(c.name));

function sql(profile, text) {
  return execFileSync('sqlite3', [join(profile.appdata, 'quorvane', 'quorvane.db')], { input: text, encoding: 'utf8' });
}

/**
 * The company through the runner (so the data file is the program's own, with every migration), then its years of
 * documents in SQL; the search texts are filled by the file's own triggers. Resolves with the marks the cases look for.
 */
function seed(profile, n) {
  const env = { ...process.env, APPDATA: profile.appdata, HOME: profile.dir };
  const requests = [
    { cmd: 'create_company', args: { data: { denumire: 'ALFA SOFTWARE SRL', cui: '18547290' } } },
    { cmd: 'select_company', args: { id: 1 } },
    { cmd: 'create_serie_factura', args: { firmaId: 1, serie: 'GV', numarStart: 1 } },
  ];
  execFileSync(CLI, [], { env, input: requests.map((r) => JSON.stringify(r)).join('\n') + '\n' });
  // Five years of days; row i of a kind falls on day i * days / count, so the newest rows are the highest numbers.
  const days = 5 * 365;
  const dateOf = (i, count) => `date('2026-12-01', '-' || (${days} - (${i}) * ${days} / ${count}) || ' days')`;
  const names = `CASE i % 6 WHEN 0 THEN 'ȘTEFĂNESCU' WHEN 1 THEN 'DUNĂREA' WHEN 2 THEN 'ȘANTIERUL NAVAL'
                 WHEN 3 THEN 'ȘERBAN ȘI FIII' WHEN 4 THEN 'CONSTRUCȚII MONTAJ' ELSE 'ALFA DISTRIBUȚIE' END`;
  sql(
    profile,
    `PRAGMA journal_mode = WAL;
    BEGIN;
    -- Clients: a few names in many numbered forms, one in seven with a long name (rows of other heights).
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${n.clients})
    INSERT INTO parteneri (firma_id, denumire, cui, localitate, judet, telefon)
    SELECT 1, ${names} || ' ' || printf('%05d', i) || ' SRL'
              || CASE WHEN i % 7 = 0 THEN ' — SUCURSALA DE EXPLOATARE ȘI ÎNTREȚINERE A REȚELELOR REGIONALE' ELSE '' END,
           'RO' || (1000000 + i * 37), 'Cluj-Napoca', 'CJ', '07' || (40000000 + i) FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${n.articles})
    INSERT INTO articole (firma_id, cod, denumire, um, pret, cota_tva, tip)
    SELECT 1, 'ART' || printf('%05d', i),
           CASE i % 4 WHEN 0 THEN 'Șurub M' WHEN 1 THEN 'Cartuș toner ' WHEN 2 THEN 'Manoperă montaj ' ELSE 'Țeavă ' END
             || printf('%05d', i), 'buc', 1 + i % 500, 19, CASE WHEN i % 3 = 0 THEN 'produs' ELSE 'serviciu' END FROM n;
    -- Invoices: each to one of the clients, 1 to 5 lines of 100 lei, 100 lei more each.
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${n.invoices})
    INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere, data_scadenta, moneda, total_fara_tva,
                         total_tva, total, status_depunere)
    SELECT 1, 1 + (i * 7919) % ${n.clients}, 'GV', i, ${dateOf('i', n.invoices)},
           date(${dateOf('i', n.invoices)}, '+30 days'), 'RON', 50 * (i % 5 + 1) * (i % 5 + 2),
           9.5 * (i % 5 + 1) * (i % 5 + 2), 59.5 * (i % 5 + 1) * (i % 5 + 2),
           CASE WHEN i % 4 = 0 THEN NULL WHEN i % 4 = 1 THEN 'depusa' ELSE 'ok' END FROM n;
    WITH RECURSIVE k(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM k WHERE j < 5)
    INSERT INTO linii_factura (factura_id, nr_linie, denumire, um, cantitate, pret_unitar, cota_tva, valoare_linie,
                               valoare_tva)
    SELECT f.id, k.j, 'Manoperă montaj ' || k.j, 'buc', k.j, 100, '19', 100 * k.j, 19 * k.j
    FROM facturi f JOIN k ON k.j <= f.numar % 5 + 1;
    -- The detail's two invoices: 5 lines and 500 lines, the newest of the company.
    INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere, moneda, total_fara_tva, total_tva, total)
    VALUES (1, 1, 'DET', 5, '2026-12-02', 'RON', 1500, 285, 1785),
           (1, 1, 'DET', 500, '2026-12-02', 'RON', 12525000, 2379750, 14904750);
    WITH RECURSIVE k(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM k WHERE j < 500)
    INSERT INTO linii_factura (factura_id, nr_linie, denumire, um, cantitate, pret_unitar, cota_tva, valoare_linie,
                               valoare_tva)
    SELECT f.id, k.j, 'Serviciu de mentenanță ' || k.j, 'buc', k.j, 100, '19', 100 * k.j, 19 * k.j
    FROM facturi f JOIN k ON k.j <= f.numar WHERE f.seria = 'DET';
    -- Receipts: each pays one invoice, its client the payer.
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${n.receipts})
    INSERT INTO chitante (firma_id, factura_id, serie, numar, data_emitere, platitor, cui_platitor, suma, mod_plata,
                          status)
    SELECT 1, f.id, 'CH', i, ${dateOf('i', n.receipts)}, p.denumire, p.cui, 100, CASE WHEN i % 3 = 0 THEN 'OP' ELSE 'numerar' END,
           'activa'
    FROM n JOIN facturi f ON f.firma_id = 1 AND f.seria = 'GV' AND f.numar = 1 + (i * 4999) % ${n.invoices}
    JOIN parteneri p ON p.id = f.partener_id;
    INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) SELECT id, factura_id, suma FROM chitante;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${n.proformas})
    INSERT INTO proforme (firma_id, partener_id, seria, numar, data_emitere, moneda, total_fara_tva, total_tva, total,
                          observatii)
    SELECT 1, 1 + (i * 3571) % ${n.clients}, 'PF', i, ${dateOf('i', n.proformas)}, 'RON', 100, 19, 119,
           CASE WHEN i % 5 = 0 THEN 'Avans pentru lucrările de amenajare a spațiului comercial, etapa a doua' END FROM n;
    INSERT INTO linii_proforma (proforma_id, nr_linie, denumire, um, cantitate, pret_unitar, cota_tva, valoare_linie,
                                valoare_tva)
    SELECT id, 1, 'Manoperă montaj', 'buc', 1, 100, '19', 100, 19 FROM proforme;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${n.messages})
    INSERT INTO facturi_anaf (firma_id, tip, id_solicitare, detalii, data_creare, mod_test)
    SELECT 1, CASE i % 3 WHEN 0 THEN 'FACTURA PRIMITA' WHEN 1 THEN 'FACTURA TRIMISA' ELSE 'ERORI FACTURA' END,
           CAST(5000000 + i AS TEXT), 'Factura ' || i,
           strftime('%Y%m%d%H%M', ${dateOf('i', n.messages)}), 0 FROM n;
    COMMIT;
    PRAGMA wal_checkpoint(TRUNCATE);`,
  );
  const [fiveLines, fiveHundredLines, oldestInvoice, firstClient, lastClient, firstArticle, lastArticle] = sql(
    profile,
    `.separator "\\n"
    SELECT (SELECT id FROM facturi WHERE seria = 'DET' AND numar = 5), (SELECT id FROM facturi WHERE seria = 'DET' AND numar = 500),
           (SELECT id FROM facturi WHERE seria = 'GV' AND numar = 1),
           (SELECT denumire FROM parteneri WHERE firma_id = 1 ORDER BY denumire LIMIT 1),
           (SELECT denumire FROM parteneri WHERE firma_id = 1 ORDER BY denumire DESC LIMIT 1),
           (SELECT denumire FROM articole WHERE firma_id = 1 ORDER BY denumire LIMIT 1),
           (SELECT denumire FROM articole WHERE firma_id = 1 ORDER BY denumire DESC LIMIT 1);`,
  )
    .trim()
    .split('\n');
  return { fiveLines, fiveHundredLines, oldestInvoice, firstClient, lastClient, firstArticle, lastArticle };
}

/** The window's web process: the one started with this data folder in its environment. */
function webProcessMemory(profile) {
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!cmd.includes('WebKitWebProcess')) continue;
      if (!readFileSync(`/proc/${pid}/environ`, 'utf8').includes(`APPDATA=${profile.appdata}\0`)) continue;
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const kb = (key) => Number(status.match(new RegExp(`${key}:\\s+(\\d+)`))?.[1] ?? 0);
      return { rss: kb('VmRSS') / 1024, peak: kb('VmHWM') / 1024 };
    } catch {
      // a process that ended meanwhile
    }
  }
  throw new Error('the web process was not found');
}

// In the page: what marks a screen's rows (a selector, or a text the page must contain), the search's folding, the
// frame watch that finds the longest block.
const PAGE_HELPERS = `
  const fold = (s) => s.toLowerCase().replace(/[ăâ]/g, 'a').replace(/î/g, 'i').replace(/[șş]/g, 's').replace(/[țţ]/g, 't');
  const find = (mark) => {
    if (typeof mark === 'string') return document.querySelector(mark);
    const main = document.querySelector('main');
    if (!main || !main.textContent.includes(mark.text)) return null;
    const walker = document.createTreeWalker(main, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) if (n.textContent.includes(mark.text)) return n.parentElement;
    return null;
  };
  const watchFrames = () => {
    let longest = 0, last = performance.now();
    window.__frames = true;
    const frame = (t) => { longest = Math.max(longest, t - last); last = t; if (window.__frames) requestAnimationFrame(frame); };
    requestAnimationFrame(frame);
    return { longest: () => longest, reset: () => { longest = 0; } };
  };
`;

/** A frame lasts about 16.7 ms; what passes it is time the page could not answer. */
const blockOf = (longest) => Math.max(0, longest - 16.7);

/**
 * Opens the screen as a link does (or reloads the page on it, timed from the page's start); resolves once its first
 * rows show, then after a second to settle.
 */
async function open(driver, path, ready, reload) {
  if (reload) await driver.navigate().refresh();
  const r = await driver.executeAsyncScript(
    `${PAGE_HELPERS}
     const [path, ready, reload, done] = arguments;
     const frames = watchFrames();
     window.__watch = frames;
     const start = reload ? 0 : performance.now();
     if (!reload) {
       history.pushState({}, '', path);
       dispatchEvent(new PopStateEvent('popstate'));
     }
     const poll = () => {
       if (find(ready)) {
         const firstRows = performance.now() - start;
         setTimeout(() => done({ firstRows, longest: frames.longest() }), 1000);
       } else if (performance.now() - start > 120000) done({ error: 'no rows after 120 s' });
       else requestAnimationFrame(poll);
     };
     poll();`,
    path,
    ready,
    Boolean(reload),
  );
  if (r.error) throw new Error(`${path}: ${r.error}`);
  return { firstRows: r.firstRows, block: blockOf(r.longest) };
}

/** Scrolls the screen's list (its scrolling box, or the page) to the end until the last row is inside the window. */
async function scrollToLast(driver, last) {
  const r = await driver.executeAsyncScript(
    `${PAGE_HELPERS}
     const [last, done] = arguments;
     const start = performance.now();
     const scrollers = () => [...document.querySelectorAll('main, main *')].filter((e) => {
       const style = getComputedStyle(e);
       return /(auto|scroll)/.test(style.overflowY) && e.scrollHeight > e.clientHeight + 1;
     });
     const visible = (e) => {
       const box = e.getBoundingClientRect();
       return box.height > 0 && box.top >= 0 && box.bottom <= innerHeight + 1;
     };
     let settled = 0;
     const step = () => {
       const row = find(last);
       if (row && visible(row)) return done({ ms: performance.now() - start });
       if (performance.now() - start > 60000) return done({ error: 'the last row was not reached in 60 s (' + (row ? 'present, outside the window' : 'not in the page') + ')' });
       for (const e of scrollers()) e.scrollTop = e.scrollHeight;
       document.scrollingElement.scrollTop = document.scrollingElement.scrollHeight;
       settled++;
       requestAnimationFrame(step);
     };
     step();`,
    last,
  );
  if (r.error) throw new Error(r.error);
  return r.ms;
}

/**
 * Types in the field as a user does and times what each measured key makes the page do. `steps` in order: `{ keys,
 * as }` sends `keys` (a string, or an array for chords such as select-all); with `as` the step is measured under that
 * name: the time from its last key to the last change it made in the page, once the page has stopped changing, and
 * the longest block meanwhile. `shown` (folded) must be in an element of `matchIn` before the step counts as settled;
 * a step with `mustChange` fails when its key changed nothing in the page. Resolves with the figures by name (the
 * largest, where a name repeats) and the longest block of the measured steps.
 */
async function typeSteps(driver, field, steps, matchIn) {
  // The field is looked up afresh for each step: a screen may draw its header again while its first page settles,
  // which would leave a handle taken before pointing at nothing.
  const onField = async (act) => {
    for (let tries = 0; ; tries++) {
      try {
        return await act(await driver.wait(until.elementLocated(By.css(field)), 10000));
      } catch (e) {
        if (e.name !== 'StaleElementReferenceError' || tries === 2) throw e;
      }
    }
  };
  await onField((input) => input.click());
  await driver.executeScript(
    `window.__keyAt = 0; window.__changedAt = 0;
     document.addEventListener('keydown', () => { window.__keyAt = performance.now(); }, { capture: true });
     new MutationObserver(() => { window.__changedAt = performance.now(); })
       .observe(document.body, { childList: true, subtree: true, characterData: true });`,
  );
  const out = { block: 0 };
  for (const step of steps) {
    if (step.keys.length === 0) continue;
    await driver.executeScript('window.__keyAt = 0; window.__changedAt = 0; window.__watch.reset();');
    await onField((input) => input.sendKeys(...(Array.isArray(step.keys) ? step.keys : [step.keys])));
    const r = await driver.executeAsyncScript(
      `${PAGE_HELPERS}
       const [shown, matchIn, quietMs, done] = arguments;
       const start = performance.now();
       const poll = () => {
         const found = !shown || [...document.querySelectorAll(matchIn)].some((e) => fold(e.textContent).includes(shown));
         const quiet = window.__keyAt > 0 && performance.now() - Math.max(window.__changedAt, window.__keyAt) > quietMs;
         if (found && quiet) {
           const changed = window.__changedAt > window.__keyAt;
           return done({ key: changed ? window.__changedAt - window.__keyAt : undefined, longest: window.__watch.longest() });
         }
         if (performance.now() - start > 60000) return done({ error: (found ? 'the page kept changing' : 'no match of "' + shown + '" shown') + ' after 60 s' });
         setTimeout(poll, 50);
       };
       poll();`,
      step.shown,
      matchIn,
      step.as === 'key' ? 2000 : 1000,
    );
    const what = `${field} ${JSON.stringify(step.keys)}`;
    if (r.error) throw new Error(`${what}: ${r.error}`);
    if (!step.as) continue;
    if (step.mustChange && r.key === undefined) throw new Error(`${what}: the key changed nothing`);
    if (r.key !== undefined) out[step.as] = Math.max(out[step.as] ?? 0, r.key);
    out.block = Math.max(out.block, blockOf(r.longest));
  }
  return out;
}

/**
 * The steps of a search typed from an empty field: its first three letters one by one (of `first`, when the user
 * first tries another text: that is then cleared), the rest, and its last key, whose answer narrows what the page
 * shows `shown`. `clear`: the field is emptied at the end, as a user starting again does. Escape then closes what
 * the field opened.
 */
function searchSteps({ text, first = text.slice(0, 3), shown = text, clear = false }) {
  const steps = [...first].map((letter) => ({ keys: letter, as: 'first' }));
  let typed = first;
  if (!text.startsWith(first)) {
    steps.push({ keys: [Key.CONTROL + 'a' + Key.NULL, Key.BACK_SPACE], as: 'clear' });
    typed = '';
  }
  steps.push({ keys: text.slice(typed.length, -1) });
  steps.push({ keys: text.slice(-1), as: 'key', shown, mustChange: true });
  if (clear) steps.push({ keys: [Key.CONTROL + 'a' + Key.NULL, Key.BACK_SPACE], as: 'clear' });
  // A list of suggestions left open would cover the next field, as it would for the user, who closes it first.
  steps.push({ keys: Key.ESCAPE });
  return steps;
}

/**
 * Clicks the button named `label` and resolves once `ready` shows: the time from the click, and the longest block
 * until a second after.
 */
async function openByButton(driver, label, ready) {
  const r = await driver.executeAsyncScript(
    `${PAGE_HELPERS}
     const [label, ready, done] = arguments;
     const button = [...document.querySelectorAll('main button')].find((b) => b.textContent.trim() === label);
     if (!button) return done({ error: 'no button "' + label + '"' });
     window.__watch.reset();
     const start = performance.now();
     button.click();
     const poll = () => {
       if (find(ready)) {
         const ms = performance.now() - start;
         setTimeout(() => done({ ms, longest: window.__watch.longest() }), 1000);
       } else if (performance.now() - start > 120000) done({ error: ready + ' not shown after 120 s' });
       else requestAnimationFrame(poll);
     };
     poll();`,
    label,
    ready,
  );
  if (r.error) throw new Error(r.error);
  return { ms: r.ms, block: blockOf(r.longest) };
}

/** The core's answer to the search, asked from the page as the screen asks it: the median of five. */
async function coreSearch(driver, command, text) {
  const r = await driver.executeAsyncScript(
    `const [command, text, done] = arguments;
     const times = [];
     const next = () => {
       if (times.length === 5) return done({ ms: times.sort((a, b) => a - b)[2] });
       const start = performance.now();
       window.__QUORVANE_IPC__.invoke(command, { firmaId: 1, query: { search: text, limit: 100 } }).then(
         (page) => {
           if (!page || !(page.count_matching > 0)) return done({ error: command + ' found nothing for "' + text + '"' });
           times.push(performance.now() - start);
           next();
         },
         (e) => done({ error: command + ': ' + (e instanceof Error ? e.message : String(e)) }));
     };
     next();`,
    command,
    text,
  );
  if (r.error) throw new Error(r.error);
  return r.ms;
}

/** One run of a case in a fresh window: its figures, and what failed, if anything, with the figures taken before. */
async function measure(profile, marks, c) {
  const out = {};
  const app = await startApp(profile);
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await driver.manage().setTimeouts({ script: 180000 });
    const path = typeof c.path === 'function' ? c.path(marks) : c.path;
    const ready = typeof c.ready === 'function' ? c.ready(marks) : c.ready;
    Object.assign(out, await open(driver, path, ready, c.reload));
    if (c.last) {
      out.lastRow = await scrollToLast(driver, c.last(marks));
      // Back to the top, as a user starting a search would be.
      await driver.executeScript(
        `for (const e of document.querySelectorAll('main, main *')) e.scrollTop = 0; document.scrollingElement.scrollTop = 0;`,
      );
    }
    if (c.button) {
      const opened = await openByButton(driver, c.button.label, c.button.ready);
      out.firstRows = opened.ms;
      out.block = Math.max(out.block, opened.block);
    }
    const keyed = (typed) => {
      for (const key of ['first', 'key', 'clear'])
        if (typed[key] !== undefined) out[key] = Math.max(out[key] ?? 0, typed[key]);
      out.block = Math.max(out.block, typed.block);
    };
    if (c.search) {
      out.core = await coreSearch(driver, c.search.command, c.search.text);
      keyed(await typeSteps(driver, c.search.field, searchSteps(c.search), 'main'));
    }
    for (const s of c.suggest ?? []) keyed(await typeSteps(driver, s.field, searchSteps(s), '[role="option"]'));
    await driver.executeScript('window.__frames = false');
    Object.assign(out, webProcessMemory(profile));
    return { out };
  } catch (e) {
    try {
      Object.assign(out, webProcessMemory(profile));
    } catch {
      // the window is gone
    }
    return { out, error: e };
  } finally {
    await app.stop();
  }
}

const median = (values) => {
  const v = values.filter((x) => x !== undefined).sort((a, b) => a - b);
  return v.length === 0 ? undefined : v[Math.floor(v.length / 2)];
};

const METRICS = ['firstRows', 'block', 'first', 'key', 'clear', 'core', 'lastRow', 'rss', 'peak'];
const companies = [
  { name: '100', counts: SMALL },
  { name: 'mare', counts: LARGE },
];
const results = {}; // case -> company -> metric -> median
const failures = [];
try {
  for (const company of companies) {
    company.profile = new Profile();
    const seededAt = Date.now();
    company.marks = seed(company.profile, company.counts);
    console.error(`company ${company.name}: seeded in ${((Date.now() - seededAt) / 1000).toFixed(0)} s`);
  }
  for (const c of CASES) {
    const runs = Object.fromEntries(companies.map((company) => [company.name, []]));
    for (let run = 0; run < RUNS; run++) {
      for (const company of run % 2 === 0 ? companies : [...companies].reverse()) {
        let result;
        try {
          result = await measure(company.profile, company.marks, c);
        } catch (e) {
          result = { out: {}, error: e };
        }
        runs[company.name].push(result.out);
        if (result.error) {
          // Reported, and the run fails; the figures taken before the failure still show.
          failures.push(`${c.name} (${company.name}), run ${run + 1}: ${result.error.name}: ${result.error.message.split('\n')[0]}`);
          console.error(`FAILED ${failures.at(-1)}`);
        }
      }
    }
    for (const company of companies) {
      const metrics = {};
      for (const key of METRICS) metrics[key] = median(runs[company.name].map((r) => r[key]));
      (results[c.name] ??= {})[company.name] = metrics;
      console.error(`${c.name} (${company.name}): ${JSON.stringify(metrics)}`);
    }
  }
} finally {
  for (const company of companies) company.profile?.remove();
}

// The table: per case the large company's figures, each beside the same screen with 100 records.
const ms = (v) => (v === undefined ? '' : `${v.toFixed(0)} ms`);
const mb = (v) => (v === undefined ? '' : `${v.toFixed(0)} MB`);
const ratio = (a, b) => (a === undefined || b === undefined || b <= 0 ? '' : ` (${(a / b).toFixed(2)}x)`);
const rows = [
  '| screen | first rows | longest block | first letters | last key | clear | core search | last row | memory (peak) |',
  '|---|---|---|---|---|---|---|---|---|',
];
const misses = [];
for (const c of CASES) {
  const small = results[c.name]?.['100'] ?? {};
  const large = results[c.name]?.mare ?? {};
  const pair = (key, fmt) =>
    small[key] === undefined && large[key] === undefined
      ? ''
      : `${fmt(small[key])} → ${fmt(large[key])}${ratio(large[key], small[key])}`;
  rows.push(
    `| ${c.name} | ${pair('firstRows', ms)} | ${pair('block', ms)} | ${pair('first', ms)} | ${pair('key', ms)} | ` +
      `${pair('clear', ms)} | ${pair('core', ms)} | ` +
      `${pair('lastRow', ms)} | ${pair('rss', mb)} (${mb(large.peak)}) |`,
  );
  if (large.firstRows !== undefined && small.firstRows > 0 && large.firstRows / small.firstRows > 1.5)
    misses.push(`${c.name}: first rows ${(large.firstRows / small.firstRows).toFixed(2)}x (goal 1.5x)`);
  if (large.block > 100) misses.push(`${c.name}: a block of ${large.block.toFixed(0)} ms (goal 100 ms)`);
  for (const [key, what] of [['first', 'one of the first letters'], ['key', 'the last key'], ['clear', 'clearing the field']])
    if (large[key] > 100) misses.push(`${c.name}: ${what} answered in ${large[key].toFixed(0)} ms (goal 100 ms)`);
  if (large.core > 100) misses.push(`${c.name}: the core's search ${large.core.toFixed(0)} ms (goal 100 ms)`);
  if (large.rss !== undefined && small.rss > 0 && large.rss / small.rss > 1.3)
    misses.push(`${c.name}: memory ${(large.rss / small.rss).toFixed(2)}x (goal 1.3x)`);
}
console.log(`Medians of ${RUNS} runs; each: the company with 100 records of each kind → the large company (ratio).`);
console.log(rows.join('\n'));
console.log(misses.length ? `\nGoals missed:\n- ${misses.join('\n- ')}` : '\nEvery goal met.');
if (failures.length) {
  console.log(`\nCases that failed (the run fails):\n- ${failures.join('\n- ')}`);
  process.exit(1);
}
