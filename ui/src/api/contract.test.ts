import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { anafApi } from './anaf';
import { articolApi } from './articol';
import { authApi } from './auth';
import { chitantaApi } from './chitanta';
import { companyApi } from './company';
import { cotaTvaApi } from './cotaTva';
import { invoiceApi } from './invoice';
import { partnerApi } from './partner';
import { proformaApi } from './proforma';
import { unitateMasuraApi } from './unitateMasura';

// The core's command table is the wire format of every call: the UI's methods must name the same commands and send
// the same argument keys in the core's extraction order. The core prints its table as JSON; until a build of it is at
// hand the checked-in copy stands in.
interface TableEntry {
  name: string;
  /** Every key, optional ones included, in extraction order. */
  args: string[];
  /** The keys a caller may leave out; the command then answers as it did before they existed. */
  optional?: string[];
}

const tablePath =
  process.env.QUORVANE_COMMAND_TABLE ??
  resolve(dirname(fileURLToPath(import.meta.url)), '__fixtures__/command-table.json');
const table = JSON.parse(readFileSync(tablePath, 'utf8')) as TableEntry[];
const tableByName = new Map(table.map((entry) => [entry.name, entry]));

const apis = {
  companyApi,
  authApi,
  invoiceApi,
  anafApi,
  chitantaApi,
  partnerApi,
  articolApi,
  unitateMasuraApi,
  cotaTvaApi,
  proformaApi,
} as const;

type AnyMethod = (...args: unknown[]) => Promise<unknown>;

const methods = Object.entries(apis).flatMap(([apiName, api]) =>
  Object.entries(api as Record<string, AnyMethod>).map(([method, fn]) => ({ label: `${apiName}.${method}`, fn })),
);

const invoke = vi.fn((_name: string, _args: Record<string, unknown>) => Promise.resolve(null));

/** Calls the method with one distinct value per positional parameter and returns what reached the bridge. */
async function sent(fn: AnyMethod) {
  invoke.mockClear();
  const values = Array.from({ length: fn.length }, (_, i) => `value-${i}`);
  await fn(...values);
  expect(invoke).toHaveBeenCalledTimes(1);
  const [name, args] = invoke.mock.calls[0]!;
  return { name, args, values };
}

beforeEach(() => {
  window.__QUORVANE_IPC__ = { invoke };
});

describe('command table', () => {
  it('is read as 87 distinct commands', () => {
    expect(table).toHaveLength(87);
    expect(tableByName.size).toBe(87);
  });

  it('is covered by the API objects one method per command, no more and no fewer', async () => {
    const names: string[] = [];
    for (const { fn } of methods) names.push((await sent(fn)).name);
    expect(names).toHaveLength(87);
    expect(new Set(names).size).toBe(87);
    expect([...names].sort()).toEqual(table.map((entry) => entry.name).sort());
  });

  it.each(methods)('$label sends its parameters under the core keys in extraction order', async ({ fn }) => {
    const { name, args, values } = await sent(fn);
    const entry = tableByName.get(name);
    expect(entry, `command ${name} is not in the core table`).toBeDefined();
    expect(Object.keys(args)).toEqual(entry!.args);
    // Positional parameter i lands under the i-th key: a swapped pair of same-typed ids would pass the key check alone.
    expect(Object.values(args)).toEqual(values);
  });
});
