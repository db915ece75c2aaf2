// The fakes of the relay and of the tax authority's services (one program of the C++ build), started for a test and
// pointed at by the program through its service-address settings. `command` scripts them while they run (see the
// head of tests/fake_services/main.cpp for the commands).
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const FAKE_SERVICES =
  process.env.QUORVANE_FAKE_SERVICES ?? resolve(here, '../../build/ci/tests/quorvane-fake-services');

/** Resolves with {relay, registry, anaf, env, command, stop}; `env` is what the program needs to use them. */
export async function startFakeServices({ pendingPolls = 1 } = {}) {
  if (!existsSync(FAKE_SERVICES)) throw new Error(`no fake services at ${FAKE_SERVICES}: build them first`);
  const child = spawn(FAKE_SERVICES, [`--pending-polls=${pendingPolls}`], {
    env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = createInterface({ input: child.stdout });
  const first = await new Promise((ok, fail) => {
    const timer = setTimeout(() => fail(new Error('the fake services did not start')), 15000);
    lines.once('line', (line) => {
      clearTimeout(timer);
      ok(line);
    });
    child.once('exit', (code) => fail(new Error(`the fake services exited with ${code}`)));
  });
  const { relay, registry, anaf } = JSON.parse(first);
  // Commands answer one line each, in order.
  const waiting = [];
  lines.on('line', (line) => waiting.shift()?.(JSON.parse(line)));
  const command = (cmd) =>
    new Promise((ok, fail) => {
      waiting.push((answer) => (answer.ok ? ok(answer) : fail(new Error(answer.error))));
      child.stdin.write(`${JSON.stringify(cmd)}\n`);
    });
  const stop = async () => {
    if (child.exitCode !== null) return;
    const exited = new Promise((ok) => child.once('exit', ok));
    child.stdin.end();
    const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
    await exited;
    clearTimeout(timer);
  };
  return {
    relay,
    registry,
    anaf,
    env: { QUORVANE_RELAY_URL: relay, QUORVANE_ANAF_PUBLIC_URL: registry, QUORVANE_ANAF_API_URL: anaf },
    command,
    stop,
  };
}
