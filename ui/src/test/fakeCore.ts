import type { Company, Invoice, SubmissionDeadline, TokenStatus } from '../api/types';
import { useAppStore } from '../shell/store';
import { useBackgroundNotice } from '../lib/BackgroundNotice';
import { useSendingStore } from '../lib/uploadGuard';
import { company } from './fixtures';
import { installFakeIpc } from './fakeIpc';
import { answerInvoiceList } from './invoicePages';

/** A small stand-in for the core's company, PIN and token commands, with the state a real core would keep. */
export interface FakeCoreState {
  companies: Company[];
  activeId: number | null;
  pins: Record<number, string>;
  /** Per company; absent means the command fails, as it does before the token commands exist. */
  tokens: Record<number, TokenStatus>;
  invoices: Record<number, Invoice[]>;
  /** Commands that fail with this text. */
  failing: Record<string, string>;
}

export function installFakeCore(initial: Partial<FakeCoreState> = {}) {
  const state: FakeCoreState = {
    companies: [
      company({ id: 7, denumire: 'Alfa Construct SRL', cui: 'RO12345678' }),
      company({ id: 9, denumire: 'Beta Trans SRL', cui: 'RO87654321', selectata: false }),
    ],
    activeId: 7,
    pins: {},
    tokens: {},
    invoices: {},
    failing: {},
    ...initial,
  };
  const find = (id: unknown) => {
    const found = state.companies.find((c) => c.id === id);
    if (!found) throw new Error('Not found: firma');
    return found;
  };
  const invoke = installFakeIpc((name, args) => {
    if (state.failing[name]) throw new Error(state.failing[name]);
    switch (name) {
      case 'list_companies':
        return state.companies;
      case 'get_active_company':
        return state.companies.find((c) => c.id === state.activeId) ?? null;
      case 'select_company':
        state.activeId = find(args.id).id;
        return find(args.id);
      case 'toggle_test_mode': {
        const c = find(args.firmaId);
        const updated = { ...c, mod_test: !c.mod_test };
        state.companies = state.companies.map((x) => (x.id === c.id ? updated : x));
        return updated;
      }
      case 'has_pin':
        return Boolean(state.pins[args.firmaId as number]);
      case 'verify_pin':
        return state.pins[args.firmaId as number] === args.pin;
      case 'get_token_status': {
        const status = state.tokens[args.firmaId as number];
        if (!status) throw new Error('Command get_token_status not found');
        return status;
      }
      case 'list_invoices':
        return answerInvoiceList(state.invoices[args.firmaId as number] ?? [], args);
      case 'get_dashboard_stats':
        return args.termenDepunere === true ? waitingFigures(state.invoices[args.firmaId as number] ?? []) : null;
      default:
        return null;
    }
  });
  return { state, invoke };
}

/** What the core counts for the deadline banner: invoices not cancelled whose submission is not accepted. */
function waitingFigures(invoices: readonly Invoice[]): SubmissionDeadline {
  const waiting = invoices.filter(
    (i) => !i.anulata && i.status_depunere !== 'depusa' && i.status_depunere !== 'validata',
  );
  const dates = waiting.map((i) => i.data_emitere).sort();
  return { netransmise: waiting.length, cea_mai_veche: dates[0] ?? null };
}

/** The store is one per page load; tests start each "page load" from its initial state. */
export function resetStore() {
  useAppStore.setState({ activeCompany: null, isPinUnlocked: false, sidebarOpen: true, refusedTokens: {} });
  useSendingStore.setState({ ids: new Set() });
  useBackgroundNotice.setState({ notice: null });
}
