// The shell end to end: the real program on a fresh data folder, driven through its own window.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { EXE, Profile, appEnvironment, ipc, startApp } from './app.mjs';
import { WAIT } from './screen.mjs';

const FONT_SIZE_KEY = 'quorv-font-size';

before(() => {
  assert.ok(existsSync(EXE), `no program at ${EXE}: build it first (or set QUORVANE_EXE)`);
});

describe('a fresh start', () => {
  const profile = new Profile();
  let app;
  before(async () => {
    app = await startApp(profile);
  });
  after(async () => {
    await app?.stop();
    profile.remove();
  });

  test('opens the window on the interface', async () => {
    const { driver } = app;
    assert.equal(await driver.getTitle(), 'Quorvane Desktop');
    assert.equal(await driver.getCurrentUrl(), 'app://quorvane/');
    await driver.wait(until.elementLocated(By.css('#root [data-testid="app-layout"]')), WAIT);
    const rect = await driver.manage().window().getRect();
    assert.equal(rect.width, 1280);
    assert.equal(rect.height, 800);
    // The core's data folder was created fresh.
    assert.ok(existsSync(join(profile.appdata, 'quorvane', 'quorvane.db')));
  });

  test('answers commands with their JSON, and unknown names with the shell error', async () => {
    const { driver } = app;
    assert.deepEqual(await ipc(driver, 'invoke', 'list_companies', {}), { ok: true, value: [] });
    assert.deepEqual(await ipc(driver, 'invoke', 'get_active_company', {}), { ok: true, value: null });
    assert.deepEqual(await ipc(driver, 'invoke', 'x', {}), { ok: false, error: 'Command x not found' });
    const refused = await ipc(driver, 'invoke', 'delete_company', {});
    assert.equal(refused.ok, false);
    assert.match(refused.error, /^invalid args `id` for command `delete_company`/);
  });

  test('answers many calls at once, each exactly once', async () => {
    const answers = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const calls = [];
      for (let i = 0; i < 200; i++) {
        calls.push(window.__QUORVANE_IPC__.invoke(i % 2 ? 'list_companies' : 'nope_' + i, {})
          .then((v) => 'ok:' + JSON.stringify(v), (e) => 'err:' + e.message));
      }
      Promise.all(calls).then(done);`);
    assert.equal(answers.length, 200);
    answers.forEach((a, i) => assert.equal(a, i % 2 ? 'ok:[]' : `err:Command nope_${i} not found`));
  });

  test("serves every route with index.html and the policy that admits only the bundle's scripts", async () => {
    const { driver } = app;
    const served = await driver.executeAsyncScript(`
      const done = arguments[0];
      Promise.all(['/facturi', '/factura/12/editare', '/logo-missing.png'].map((p) =>
        fetch(p).then(async (r) => ({ status: r.status, csp: r.headers.get('content-security-policy'),
                                      root: (await r.text()).includes('<div id="root">') }))))
        .then(done, (e) => done(String(e)));`);
    for (const s of served) {
      assert.equal(s.status, 200);
      assert.ok(s.root);
      // The entry and the chunks loaded later (the PDF builder), each by its hash; nothing by host or 'unsafe-*'.
      assert.match(s.csp, /script-src 'self'( 'sha256-[A-Za-z0-9+/]+=*')+(;|$)/);
      assert.doesNotMatch(s.csp, /nonce/);
    }
  });

  test('an injected inline script does not run', async () => {
    const { driver } = app;
    const result = await driver.executeAsyncScript(`
      const done = arguments[0];
      let violated = false;
      const answer = () => done({ ran: window.__inlineRan === true, violated });
      // The report of the refusal is the sign the script was judged; a script let through runs at once and is
      // never reported, which the long fallback then shows.
      document.addEventListener('securitypolicyviolation', () => { violated = true; answer(); }, { once: true });
      const s = document.createElement('script');
      s.textContent = 'window.__inlineRan = true;';
      document.head.appendChild(s);
      setTimeout(answer, 10000);`);
    assert.deepEqual(result, { ran: false, violated: true });
  });

  test('keeps the view on our own origin', async () => {
    const { driver } = app;
    await driver.executeScript(`location.href = 'http://127.0.0.1:9/elsewhere';`);
    await driver.sleep(500);
    assert.equal(await driver.getCurrentUrl(), 'app://quorvane/');
    assert.equal(await driver.executeScript('return typeof window.__QUORVANE_IPC__.invoke'), 'function');
  });

  test('opens _blank links of the web in the default browser, not in the view', async () => {
    const { driver } = app;
    await driver.executeScript(`
      const a = document.createElement('a');
      a.id = 'e2e-link'; a.href = 'https://www.example.ro/pagina'; a.target = '_blank'; a.textContent = 'link';
      a.style = 'position:fixed;top:0;left:0;z-index:99999;background:#fff';
      document.body.appendChild(a);`);
    await driver.findElement(By.id('e2e-link')).click();
    await driver.wait(async () => existsSync(profile.openLog), 5000);
    assert.equal(readFileSync(profile.openLog, 'utf8'), 'https://www.example.ro/pagina\n');
    assert.equal(await driver.getCurrentUrl(), 'app://quorvane/');
    const refused = await ipc(driver, 'shell', 'shell-open:open', { path: 'file:///etc/passwd' });
    assert.equal(refused.ok, false);
    assert.match(refused.error, /^Not allowed to open address file:\/\/\/etc\/passwd/);
  });

  test('file facility: the data folder is forbidden, the path a save dialog returned is not', async () => {
    const { driver } = app;
    const inData = join(profile.appdata, 'quorvane', 'stolen.pdf');
    assert.deepEqual(await ipc(driver, 'shell', 'fs:write_file', { path: inData, data: [1, 2, 3] }), {
      ok: false,
      error: `forbidden path: ${inData}`,
    });
    assert.ok(!existsSync(inData));

    const elsewhere = join(profile.dir, 'stick');
    mkdirSync(elsewhere);
    const chosen = join(elsewhere, 'Factura FA-1.pdf');
    profile.scriptDialogs([
      { op: 'dialog:ask', answer: true },
      { op: 'dialog:save', answer: chosen },
    ]);
    assert.deepEqual(
      await ipc(driver, 'shell', 'dialog:ask', { message: 'Sigur?', title: 'Confirmare', kind: 'warning' }),
      {
        ok: true,
        value: true,
      },
    );
    const beside = join(elsewhere, 'other.pdf');
    assert.deepEqual(await ipc(driver, 'shell', 'fs:write_file', { path: chosen, data: [37, 80, 68, 70] }), {
      ok: false,
      error: `forbidden path: ${chosen}`,
    });
    assert.deepEqual(
      await ipc(driver, 'shell', 'dialog:save', {
        defaultPath: 'Factura FA-1.pdf',
        filters: [{ name: 'PDF', extensions: ['pdf'] }],
      }),
      { ok: true, value: chosen },
    );
    const written = await driver.executeAsyncScript(
      `
      const [path, done] = arguments;
      const bytes = new Uint8Array(70000).map((_, i) => i % 256);
      window.__QUORVANE_IPC__.shell('fs:write_file', { path, data: bytes }).then(
        (v) => done({ ok: true, value: v }), (e) => done({ ok: false, error: e.message }));`,
      chosen,
    );
    assert.deepEqual(written, { ok: true, value: null });
    const bytes = readFileSync(chosen);
    assert.equal(bytes.length, 70000);
    assert.ok(bytes.every((b, i) => b === i % 256));
    assert.deepEqual(await ipc(driver, 'shell', 'fs:write_file', { path: beside, data: [1] }), {
      ok: false,
      error: `forbidden path: ${beside}`,
    });
  });

  test('the open dialog admits the file it returned', async () => {
    const { driver } = app;
    const picked = join(profile.dir, 'import.csv');
    profile.scriptDialogs([
      { op: 'dialog:open', answer: picked },
      { op: 'dialog:open', answer: null },
    ]);
    const filters = [{ name: 'CSV/Excel', extensions: ['csv', 'xlsx', 'xls'] }];
    assert.deepEqual(await ipc(driver, 'shell', 'dialog:open', { options: { multiple: false, filters } }), {
      ok: true,
      value: picked,
    });
    assert.deepEqual(await ipc(driver, 'shell', 'fs:write_file', { path: picked, data: 'seria,numar\n' }), {
      ok: true,
      value: null,
    });
    assert.equal(readFileSync(picked, 'utf8'), 'seria,numar\n');
    // A cancelled dialog answers null.
    assert.deepEqual(await ipc(driver, 'shell', 'dialog:open', { options: { multiple: false, filters } }), {
      ok: true,
      value: null,
    });
  });

  test('refuses facility operations that are not granted, and says so for granted ones it lacks', async () => {
    const { driver } = app;
    assert.deepEqual(await ipc(driver, 'shell', 'window:set_title', { title: 'x' }), {
      ok: false,
      error: "window:set_title not allowed by the window's access control",
    });
    assert.deepEqual(await ipc(driver, 'shell', 'dialog:confirm', { message: 'x' }), {
      ok: false,
      error: 'dialog:confirm is granted but not available in this shell',
    });
  });
});

describe('a restart', () => {
  const profile = new Profile();
  after(() => profile.remove());

  test('keeps the text size', async () => {
    let app = await startApp(profile);
    try {
      await app.driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
      // The store's setFontSize stores the size under this key; the interface reads it back at start.
      await app.driver.executeScript(`localStorage.setItem(arguments[0], '20');`, FONT_SIZE_KEY);
    } finally {
      await app.stop();
    }
    app = await startApp(profile);
    try {
      await app.driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
      const state = await app.driver.executeScript(
        `return { stored: localStorage.getItem(arguments[0]), root: document.documentElement.style.fontSize };`,
        FONT_SIZE_KEY,
      );
      assert.deepEqual(state, { stored: '20', root: '20px' });
    } finally {
      await app.stop();
    }
  });
});

// The web engine's own teardown of idle script contexts ran inside our instrumented copies of the standard
// library in the sanitizer build, whose checks then ended the window after 10-17 s without input. A session that
// idles longer than that must still answer.
describe('a session left idle', () => {
  const profile = new Profile();
  let app;
  before(async () => {
    app = await startApp(profile);
  });
  after(async () => {
    await app?.stop();
    profile.remove();
  });

  test('still answers after 35 s without input', async () => {
    const { driver } = app;
    await driver.wait(until.elementLocated(By.css('#root [data-testid="app-layout"]')), WAIT);
    await new Promise((ok) => setTimeout(ok, 35000));
    assert.equal(await driver.getTitle(), 'Quorvane Desktop');
    assert.deepEqual(await ipc(driver, 'invoke', 'list_companies', {}), { ok: true, value: [] });
  });
});

describe('a start-up benchmark run', () => {
  test('reports the first paint of the interface on its error stream and ends by itself', async () => {
    const profile = new Profile();
    try {
      const env = { ...appEnvironment(profile), QUORVANE_BENCH_FIRST_PAINT: '1' };
      const { code, stderr } = await new Promise((ok) => {
        execFile(EXE, [], { env, timeout: 60000 }, (error, _stdout, stderr) =>
          ok({ code: error ? (error.code ?? error.signal) : 0, stderr }),
        );
      });
      assert.equal(code, 0, stderr);
      const reported = /^first-paint-ms (\d+\.\d)$/m.exec(stderr);
      assert.ok(reported, stderr);
      assert.ok(Number(reported[1]) > 0);
      // It ran on the data folder it was given, as an ordinary start does.
      assert.ok(existsSync(join(profile.appdata, 'quorvane', 'quorvane.db')));
    } finally {
      profile.remove();
    }
  });
});
