// Starts the real program under WebKitWebDriver and hands the test a WebDriver session on its window.
// The program is started by the driver; its environment (a fresh data folder, the Xvfb settings) goes on the
// driver's process, and its test switches (automation, scripted dialogs, the log of opened addresses) on the
// capabilities' argument list.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder, By, Capabilities, until } from 'selenium-webdriver';
import { startFakeServices } from './fakeServices.mjs';
import { WAIT } from './screen.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const EXE = process.env.QUORVANE_EXE ?? resolve(here, '../../build/ci/quorvane');
const DRIVER = process.env.WEBKIT_WEBDRIVER ?? 'WebKitWebDriver';
const SCRIPT_WAIT = 180000;
// A fresh program with its web processes has taken longer than one ordinary wait to start beside other builds.
const START_WAIT = 4 * WAIT;

function freePort() {
  return new Promise((ok, fail) => {
    const srv = createServer();
    srv.unref();
    srv.on('error', fail);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => ok(port));
    });
  });
}

async function waitForDriver(port, child) {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      const r = await fetch(`http://127.0.0.1:${port}/status`);
      if (r.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((ok) => setTimeout(ok, 100));
  }
  throw new Error('WebKitWebDriver did not start');
}

/** A data folder that outlives one program run, so that a test can start the program again on it. */
export class Profile {
  constructor() {
    this.dir = mkdtempSync(join(tmpdir(), 'quorvane-e2e-'));
    this.appdata = join(this.dir, 'appdata');
    this.dialogScript = join(this.dir, 'dialogs.json');
    this.openLog = join(this.dir, 'opened.txt');
    writeFileSync(this.dialogScript, '[]');
  }
  /** The answers the next native dialogs give, in order: [{op: 'dialog:save', answer: '/path'}]. */
  scriptDialogs(answers) {
    writeFileSync(this.dialogScript, JSON.stringify(answers));
  }
  /** What every answered dialog showed so far, in order: [{op: 'dialog:ask', args: {message, title, kind}}]. */
  dialogsShown() {
    const log = `${this.dialogScript}.log`;
    if (!existsSync(log)) return [];
    return readFileSync(log, 'utf8')
      .split('\n')
      .filter((line) => line !== '')
      .map((line) => JSON.parse(line));
  }
  remove() {
    rmSync(this.dir, { recursive: true, force: true });
  }
}

/**
 * The window shows the first screen before the interface's script has taken it over; a test acts, as a user would,
 * once the interface answers (the performance mark it sets then).
 */
export function interfaceAnswers(driver, timeout = WAIT) {
  return driver.wait(
    () => driver.executeScript(`return performance.getEntriesByName('quorvane:interactive').length > 0`),
    timeout,
    'the interface never answered',
  );
}

/** Reloads the page and waits until the interface answers again. */
export async function reload(driver) {
  await driver.navigate().refresh();
  await interfaceAnswers(driver);
}

/** The program's environment on the profile: its own data and settings folders, no GPU, no accessibility bus. */
export function appEnvironment(profile) {
  return {
    ...process.env,
    APPDATA: profile.appdata,
    HOME: profile.dir,
    XDG_CONFIG_HOME: join(profile.dir, 'xdg-config'),
    GDK_GL: 'disable',
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    NO_AT_BRIDGE: '1',
    // The program may be a sanitizer build; the libraries of the web view leak by design at exit.
    ASAN_OPTIONS: 'detect_leaks=0',
  };
}

/** Starts the program on the profile; resolves with {driver, stop}. */
export async function startApp(profile) {
  const port = await freePort();
  const env = appEnvironment(profile);
  const child = spawn(DRIVER, [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let driverLog = '';
  child.stderr.on('data', (d) => {
    driverLog += d;
    // E2E_DEBUG=1 shows what the driver and the program write on their error stream.
    if (process.env.E2E_DEBUG) process.stderr.write(d);
  });
  let driver;
  try {
    await waitForDriver(port, child);
    const caps = new Capabilities();
    caps.set('browserName', 'quorvane');
    caps.set('webkitgtk:browserOptions', {
      binary: EXE,
      args: ['--automation', `--dialog-script=${profile.dialogScript}`, `--open-log=${profile.openLog}`],
    });
    driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(caps).build();
    retryStaleReads(driver);
    // A command run from the page is awaited for as long as it takes: on a loaded machine the PIN's slow hash alone
    // has taken longer than the driver's half minute.
    await driver.manage().setTimeouts({ script: SCRIPT_WAIT });
    await interfaceAnswers(driver, START_WAIT);
    const stop = async () => {
      try {
        await driver.quit();
      } catch {
        // the program may already be gone
      }
      child.kill('SIGTERM');
      await new Promise((ok) => (child.exitCode !== null ? ok() : child.once('exit', ok)));
    };
    return { driver, stop };
  } catch (e) {
    // The session ends the program it started; a program left behind would hold the test's process open through the
    // error stream it shares with the driver.
    await driver?.quit().catch(() => {});
    child.kill('SIGKILL');
    throw new Error(`${e.message}\n${driverLog}`);
  }
}

/**
 * A wait's own check that meets an element replaced meanwhile (a list redrawn, a page on its way out) looks again at
 * the next turn, as a user's eye would, instead of failing the test: the wait still ends with its message when the
 * awaited state never comes.
 */
function retryStaleReads(driver) {
  const wait = driver.wait.bind(driver);
  driver.wait = (condition, ...rest) =>
    wait(
      typeof condition !== 'function'
        ? condition
        : async (d) => {
            try {
              return await condition(d);
            } catch (e) {
              if (e.name === 'StaleElementReferenceError') return false;
              throw e;
            }
          },
      ...rest,
    );
}

/** Calls the shell's IPC bridge from the page; resolves with {ok, value} or {ok: false, error}. */
export function ipc(driver, method, name, args) {
  return driver.executeAsyncScript(
    `const [method, name, args, done] = arguments;
     window.__QUORVANE_IPC__[method](name, args).then(
       (value) => done({ ok: true, value }),
       (e) => done({ ok: false, error: e instanceof Error ? e.message : 'not an Error: ' + String(e) }));`,
    method,
    name,
    args,
  );
}

/** Runs one of the core's commands from the page, as the interface does; a refusal fails the test with its text. */
export async function command(driver, name, args) {
  const answer = await ipc(driver, 'invoke', name, args);
  assert.ok(answer.ok, `${name} failed: ${answer.error}`);
  return answer.value;
}

/** The text of a saved PDF as pdftotext reads it, the page layout kept. */
export function pdfText(file) {
  return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
}

/**
 * The fakes of the tax authority and the program on the profile, with an active VAT-paying company named `denumire`
 * (address, IBAN and bank, so its invoices make valid e-invoices) and its customer "Beta Trade SRL". Resolves with
 * {fakes, app, firma, partner}; the caller adds what else it needs, then reloads the page, as the interface reads the
 * active company when it loads.
 */
export async function startWithInvoicingCompany(profile, denumire) {
  const fakes = await startFakeServices({ pendingPolls: 1 });
  Object.assign(process.env, fakes.env);
  const app = await startApp(profile);
  const { driver } = app;
  await driver.wait(until.elementLocated(By.css('[data-testid="app-layout"]')), WAIT);
  const firma = await command(driver, 'create_company', {
    data: {
      denumire,
      cui: 'RO18547290',
      cod_inregistrare: 'J12/345/2006',
      adresa: 'Str. Memorandumului 28',
      localitate: 'Cluj-Napoca',
      judet: 'Cluj',
      iban: 'RO49AAAA1B31007593840000',
      banca: 'Banca Transilvania',
      tip_tva: 'normal',
    },
  });
  await command(driver, 'select_company', { id: firma.id });
  const partner = await command(driver, 'create_partner', {
    data: {
      firma_id: firma.id,
      denumire: 'Beta Trade SRL',
      cui: 'RO30615466',
      adresa: 'Str. Victoriei 5',
      localitate: 'Sector 1',
      judet: 'București',
    },
  });
  return { fakes, app, firma, partner };
}
