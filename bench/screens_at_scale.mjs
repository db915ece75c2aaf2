// Each list screen in the real window on a company of 100, 10,000 and 100,000 invoices (receipts, proformas and
// messages in proportion), seeded in a temporary data folder. Per screen and size it prints the time from asking for
// the screen to its first rows, the longest main-thread block (the largest gap between animation frames, less one
// frame), the latency of one key typed in its search (from the key to the last change of the list it causes), and
// the web process's memory (resident, and its peak); each beside the same screen at 100 invoices, as a ratio.
// Run through bench/screens_at_scale.sh.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { By } from '../ui/e2e/einvoicing.mjs';
import { Profile, startApp } from '../ui/e2e/app.mjs';

const CLI = process.env.QUORVANE_CLI;
const SIZES = (process.env.SIZES ?? '100,10000,100000').split(',').map(Number);

const SCREENS = [
  {
    path: '/facturi',
    rows: '[data-testid^="invoice-row-"]',
    search: '#facturi-cautare',
  },
  { path: '/depunere', rows: 'tr[data-invoice-id]' },
  {
    path: '/incasari',
    rows: 'tr[data-receipt]',
    search: 'input[aria-label="Caută"]',
  },
  {
    path: '/proforme',
    rows: 'tr[data-proforma]',
    search: 'input[aria-label="Caută"]',
  },
  { path: '/primite', rows: 'tr[data-message-id]' },
  { path: '/depuse', rows: 'tr[data-message-id]' },
  { path: '/erori', rows: 'main li[data-report-id]' },
];

/** The company through the runner (so the data file is the program's own), then the years of documents in SQL. */
function seed(profile, invoices) {
  const env = { ...process.env, APPDATA: profile.appdata, HOME: profile.dir };
  const requests = [
    {
      cmd: 'create_company',
      args: { data: { denumire: 'ALFA SOFTWARE SRL', cui: '18547290' } },
    },
    { cmd: 'select_company', args: { id: 1 } },
  ];
  execFileSync(CLI, [], {
    env,
    input: requests.map((r) => JSON.stringify(r)).join('\n') + '\n',
  });
  const receipts = Math.max(1, Math.floor(invoices / 5));
  const proformas = Math.max(1, Math.floor(invoices / 10));
  const messages = Math.max(3, Math.floor(invoices / 2));
  const sql = `
    PRAGMA journal_mode = WAL;
    BEGIN;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${Math.max(10, invoices / 50)})
    INSERT INTO parteneri (firma_id, denumire, cui) SELECT 1, 'CLIENT ' || i || ' SRL', 'RO' || (1000 + i) FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${invoices})
    INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere, data_scadenta, moneda, total_fara_tva,
                         total_tva, total, status_depunere)
    SELECT 1, 1 + i % ${Math.max(10, invoices / 50)}, 'FCT', i, date('2026-12-01', '-' || ((${invoices} - i) / 40) || ' days'),
           date('2026-12-31', '-' || ((${invoices} - i) / 40) || ' days'), 'RON', (i * 7919 % 5000) + 0.5, 0,
           (i * 7919 % 5000) + 0.5, CASE WHEN i % 4 = 0 THEN NULL WHEN i % 4 = 1 THEN 'depusa' ELSE 'ok' END
    FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${receipts})
    INSERT INTO chitante (firma_id, factura_id, serie, numar, data_emitere, platitor, suma, status)
    SELECT 1, i * 5, 'CH', i, '2026-01-01', 'CLIENT ' || i || ' SRL', 10, 'activa' FROM n;
    INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) SELECT id, factura_id, 10 FROM chitante;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${proformas})
    INSERT INTO proforme (firma_id, partener_id, seria, numar, data_emitere, total) SELECT 1, 1, 'PF', i, '2026-01-01', 100 FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${messages})
    INSERT INTO facturi_anaf (firma_id, tip, id_solicitare, detalii, data_creare, mod_test)
    SELECT 1, CASE i % 3 WHEN 0 THEN 'FACTURA PRIMITA' WHEN 1 THEN 'FACTURA TRIMISA' ELSE 'ERORI FACTURA' END,
           CAST(5000000 + i AS TEXT), 'Factura ' || i, '202612011200', 0 FROM n;
    COMMIT;`;
  execFileSync('sqlite3', [join(profile.appdata, 'quorvane', 'quorvane.db')], {
    input: sql,
  });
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
  return { rss: NaN, peak: NaN };
}

/** Opens the screen as a link does and measures it in the page; then one key in its search. */
async function measure(driver, screen) {
  const open = await driver.executeAsyncScript(
    `const [path, rows, done] = arguments;
     let longest = 0, last = performance.now();
     window.__frames = true;
     const frame = (t) => { longest = Math.max(longest, t - last); last = t; if (window.__frames) requestAnimationFrame(frame); };
     requestAnimationFrame(frame);
     window.__longest = () => longest;
     const start = performance.now();
     history.pushState({}, '', path);
     dispatchEvent(new PopStateEvent('popstate'));
     const poll = () => {
       if (document.querySelector(rows)) {
         const firstRows = performance.now() - start;
         // Settle: the list's rows, counts and the rest of the screen, for a second.
         setTimeout(() => done({ firstRows, longest: window.__longest() }), 1000);
       } else if (performance.now() - start > 120000) done({ firstRows: NaN, longest: window.__longest() });
       else requestAnimationFrame(poll);
     };
     poll();`,
    screen.path,
    screen.rows,
  );
  let key = NaN;
  let longest = open.longest;
  if (screen.search) {
    const field = await driver.findElement(By.css(screen.search));
    await field.click();
    await driver.executeScript(
      `window.__keyAt = 0; window.__changedAt = 0;
       document.addEventListener('keydown', () => { window.__keyAt = performance.now(); }, { capture: true, once: true });
       new MutationObserver(() => { if (window.__keyAt) window.__changedAt = performance.now(); })
         .observe(document.querySelector('main'), { childList: true, subtree: true, characterData: true });`,
    );
    await field.sendKeys('7');
    await driver.sleep(2000);
    const r = await driver.executeScript(`return [window.__keyAt, window.__changedAt, window.__longest()]`);
    key = r[1] > r[0] ? r[1] - r[0] : NaN;
    longest = r[2];
  }
  await driver.executeScript('window.__frames = false');
  // A frame lasts about 16.7 ms; what passes it is time the page could not answer.
  return { firstRows: open.firstRows, block: Math.max(0, longest - 16.7), key };
}

const results = {};
for (const size of SIZES) {
  for (const screen of SCREENS) {
    const profile = new Profile();
    try {
      seed(profile, size);
      const app = await startApp(profile);
      try {
        await app.driver.manage().window().setRect({ width: 1280, height: 800 });
        const m = await measure(app.driver, screen);
        results[`${screen.path} ${size}`] = {
          ...m,
          ...webProcessMemory(profile),
        };
      } finally {
        await app.stop();
      }
    } catch (e) {
      // A start that failed (a busy machine) is reported as such; the other cases still run.
      console.error(`${screen.path} ${size}: ${e.message.split('\n')[0]}`);
      results[`${screen.path} ${size}`] = { firstRows: NaN, block: NaN, key: NaN, rss: NaN, peak: NaN };
    } finally {
      profile.remove();
    }
    const r = results[`${screen.path} ${size}`];
    const base = results[`${screen.path} ${SIZES[0]}`];
    const ratio = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b > 0 ? (a / b).toFixed(2) + 'x' : '-');
    const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(0)} ms` : '-');
    console.log(
      [
        screen.path.padEnd(10),
        String(size).padStart(6),
        `first rows ${ms(r.firstRows)} (${ratio(r.firstRows, base.firstRows)})`,
        `longest block ${ms(r.block)}`,
        `key ${ms(r.key)}`,
        `memory ${r.rss.toFixed(0)} MB (${ratio(r.rss, base.rss)}), peak ${r.peak.toFixed(0)} MB (${ratio(r.peak, base.peak)})`,
      ].join('  '),
    );
  }
}
