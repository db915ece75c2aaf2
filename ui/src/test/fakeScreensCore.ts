import { vi } from 'vitest';
import type { Articol, Company, CotaTva, CuiLookupResult, Partner, TokenStatus, UnitateMasura } from '../api/types';
import { SHELL_OPS } from '../shell/facilities';
import { company } from './fixtures';
import { installFakeIpc } from './fakeIpc';
import { answerInvoiceList } from './invoicePages';

// A stand-in for the core behind the company, token, partner and nomenclature screens: it keeps the rows a real core
// would keep, so a screen's change shows up in the next listing. Commands named in `failing` reject with that text;
// `answers` replaces a command's behaviour for one test.

export function partner(overrides: Partial<Partner> = {}): Partner {
  return {
    id: 1,
    firma_id: 7,
    denumire: 'Client SRL',
    cui: 'RO19',
    cod_tara: 'RO',
    adresa: 'Str. Lungă 1',
    localitate: 'Cluj-Napoca',
    judet: 'Cluj',
    tara: 'Romania',
    cod_inregistrare: 'J12/1/2020',
    email: 'office@client.ro',
    telefon: '0722000000',
    platitor_tva: true,
    created_at: '2025-01-01 10:00:00',
    ...overrides,
  };
}

export function articol(overrides: Partial<Articol> = {}): Articol {
  return {
    id: 1,
    firma_id: 7,
    cod: 'ART001',
    denumire: 'Consultanță',
    um: 'ore',
    pret: 150,
    cota_tva: 21,
    tip: 'serviciu',
    descriere: 'Pe oră',
    activ: true,
    created_at: '2025-01-01 10:00:00',
    ...overrides,
  };
}

export function cota(overrides: Partial<CotaTva> = {}): CotaTva {
  return {
    id: 1,
    firma_id: 7,
    cod: '21',
    denumire: 'TVA 21%',
    procent: 21,
    cod_ubl: 'S',
    activa: true,
    ordine: 1,
    created_at: null,
    ...overrides,
  };
}

export function unit(overrides: Partial<UnitateMasura> = {}): UnitateMasura {
  return { id: 1, cod: 'H87', denumire: 'Bucată', activa: true, created_at: null, ...overrides };
}

export const lookupAnswer = (overrides: Partial<CuiLookupResult> = {}): CuiLookupResult => ({
  cui: '18547290',
  denumire: 'ALFA SOFTWARE SRL',
  adresa: 'Str. Memorandumului, Nr. 28',
  cod_inregistrare: 'J12/345/2006',
  telefon: '0264123456',
  localitate: 'Cluj-Napoca',
  judet: 'Cluj',
  platitor_tva: true,
  stare_inregistrare: 'INREGISTRAT',
  ...overrides,
});

export interface ScreensCoreState {
  companies: Company[];
  activeId: number | null;
  pins: Record<number, string>;
  tokens: Record<number, TokenStatus>;
  partners: Partner[];
  articole: Articol[];
  cote: CotaTva[];
  units: UnitateMasura[];
  failing: Record<string, string>;
  answers: Record<string, (args: Record<string, unknown>) => unknown>;
}

type Row = { id: number };

export function installScreensCore(initial: Partial<ScreensCoreState> = {}) {
  const state: ScreensCoreState = {
    companies: [
      company({ id: 7, denumire: 'Alfa Construct SRL', cui: 'RO12345678' }),
      company({ id: 9, denumire: 'Beta Trans SRL', cui: 'RO87654321', selectata: false }),
    ],
    activeId: 7,
    pins: {},
    tokens: {},
    partners: [],
    articole: [],
    cote: [],
    units: [],
    failing: {},
    answers: {},
    ...initial,
  };
  let nextId = 100;
  const update = <T extends Row>(rows: T[], id: unknown, data: Record<string, unknown>): [T[], T] => {
    const found = rows.find((r) => r.id === id);
    if (!found) throw new Error('Database error: Query returned no rows');
    const changed = { ...found } as T;
    for (const [k, v] of Object.entries(data))
      if (v !== null && v !== undefined) (changed as Record<string, unknown>)[k] = v;
    return [rows.map((r) => (r.id === id ? changed : r)), changed];
  };
  const activeCompany = () => {
    const c = state.companies.find((x) => x.id === state.activeId);
    return c ? { ...c, selectata: true, has_pin: Boolean(state.pins[c.id]) } : null;
  };

  const invoke = installFakeIpc((name, args) => {
    if (state.failing[name] !== undefined) throw new Error(state.failing[name]);
    const answer = state.answers[name];
    if (answer) return answer(args);
    const data = (args.data ?? {}) as Record<string, unknown>;
    switch (name) {
      case 'list_companies':
        return state.companies.map((c) => ({ ...c, selectata: c.id === state.activeId }));
      case 'get_active_company':
        return activeCompany();
      case 'select_company':
        state.activeId = args.id as number;
        return activeCompany();
      case 'create_company': {
        const created = company({ ...(data as Partial<Company>), id: nextId++, selectata: false });
        state.companies = [...state.companies, created];
        return created;
      }
      case 'update_company': {
        const [rows, changed] = update(state.companies, args.id, data);
        state.companies = rows;
        return changed;
      }
      case 'delete_company':
        state.companies = state.companies.filter((c) => c.id !== args.id);
        return null;
      case 'set_pin':
        if (args.pin) state.pins[args.firmaId as number] = args.pin as string;
        else delete state.pins[args.firmaId as number];
        return null;
      case 'has_pin':
        return Boolean(state.pins[args.firmaId as number]);
      case 'get_token_status': {
        const status = state.tokens[args.firmaId as number];
        return status ?? { authenticated: false, expires_at: null, has_refresh_token: false };
      }
      case 'list_invoices':
        return answerInvoiceList([], args);
      case 'poll_token':
        return { success: false, message: 'Status: pending' };
      case 'list_partners':
        return state.partners.filter((p) => p.firma_id === args.firmaId);
      case 'create_partner': {
        const created = partner({
          cui: null,
          adresa: null,
          localitate: null,
          judet: null,
          cod_inregistrare: null,
          email: null,
          telefon: null,
          ...(data as Partial<Partner>),
          id: nextId++,
        });
        state.partners = [...state.partners, created];
        return created;
      }
      case 'update_partner': {
        const [rows, changed] = update(state.partners, args.id, data);
        state.partners = rows;
        return changed;
      }
      case 'delete_partner':
        state.partners = state.partners.filter((p) => p.id !== args.id);
        return null;
      case 'list_articole':
        return state.articole.filter((a) => a.firma_id === args.firmaId);
      case 'create_articol': {
        const created = articol({
          cod: null,
          descriere: null,
          um: 'buc',
          pret: 0,
          cota_tva: 19,
          tip: 'serviciu',
          ...(data as Partial<Articol>),
          id: nextId++,
          activ: true,
        });
        state.articole = [...state.articole, created];
        return created;
      }
      case 'update_articol': {
        const [rows, changed] = update(state.articole, args.id, data);
        state.articole = rows;
        return changed;
      }
      case 'delete_articol':
        state.articole = state.articole.filter((a) => a.id !== args.id);
        return null;
      case 'list_cote_tva':
        return state.cote.filter((c) => c.firma_id === args.firmaId);
      case 'create_cota_tva': {
        const created = cota({ ...(data as Partial<CotaTva>), id: nextId++ });
        state.cote = [...state.cote, created];
        return created;
      }
      case 'update_cota_tva': {
        const [rows, changed] = update(state.cote, args.id, data);
        state.cote = rows;
        return changed;
      }
      case 'delete_cota_tva':
        state.cote = state.cote.filter((c) => c.id !== args.id);
        return null;
      case 'list_unitati_masura':
        return state.units;
      case 'create_unitate_masura': {
        const created = unit({ ...(data as Partial<UnitateMasura>), id: nextId++ });
        state.units = [...state.units, created];
        return created;
      }
      case 'update_unitate_masura': {
        const [rows, changed] = update(state.units, args.id, data);
        state.units = rows;
        return changed;
      }
      case 'delete_unitate_masura':
        state.units = state.units.filter((u) => u.id !== args.id);
        return null;
      default:
        return null;
    }
  });
  return { state, invoke };
}

/** Arguments of every call of one command, in order. */
export function callsOf(invoke: ReturnType<typeof installFakeIpc>, name: string): Record<string, unknown>[] {
  return invoke.mock.calls.filter(([n]) => n === name).map(([, args]) => JSON.parse(JSON.stringify(args)));
}

/**
 * Stands in for the shell's facilities: `answers` gives the yes/no of each question in turn (yes when they run out);
 * every call is recorded.
 */
export function installShellFacilities(answers: boolean[] = []) {
  const queue = [...answers];
  const shell = vi.fn(async (op: string) => {
    if (op === SHELL_OPS.ask) return queue.length > 0 ? queue.shift() : true;
    return null;
  });
  const ipc = window.__QUORVANE_IPC__;
  if (!ipc) throw new Error('install the fake core first');
  ipc.shell = shell;
  return shell;
}
