import {
  keepPreviousData,
  replaceEqualDeep,
  skipToken,
  useQueries,
  useQuery,
  useQueryClient,
} from '@tanstack/react-query';
import { useRef, useState } from 'react';
import { useAppStore } from '../shell/store';
import { anafApi } from './anaf';
import { authApi } from './auth';
import { chitantaApi } from './chitanta';
import { companyApi } from './company';
import { cotaTvaApi } from './cotaTva';
import { invoiceApi } from './invoice';
import { partnerApi } from './partner';
import { proformaApi } from './proforma';
import { articolApi } from './articol';
import { unitateMasuraApi } from './unitateMasura';
import { isSet, modeOf, queryKeys, type KeyPart } from './queryKeys';
import type {
  AnafMessage,
  ArticleListQuery,
  Articol,
  Chitanta,
  Invoice,
  InvoiceListQuery,
  ListPage,
  MessageListQuery,
  MessagePage,
  Partner,
  PartnerListQuery,
  Proforma,
  ProformaListQuery,
  ReceiptListQuery,
  UnpaidInvoiceQuery,
} from './types';

// The cached reads. Each key is served by one command; a per-company or per-document read waits until its key
// elements are set, so without an active company only the companies, the active company and the units are read.
// The `as number` / `as string` casts below are safe: `enabled` keeps the function from running until the value is set.

type Id = number | null | undefined;

export function useCompanies() {
  return useQuery({ queryKey: queryKeys.companies(), queryFn: () => companyApi.list() });
}

/** Every answer, whatever caused the fetch, replaces the store's active company and so closes the PIN gate again. */
export function useActiveCompany() {
  return useQuery({
    queryKey: queryKeys.activeCompany(),
    queryFn: async () => {
      const company = await companyApi.getActive();
      useAppStore.getState().setActiveCompany(company);
      return company;
    },
  });
}

/**
 * Whether the core has said which company is active (or the read has failed): follows the layout's read without
 * starting one, since every read of it locks the PIN gate again.
 */
export function useActiveCompanyKnown(): boolean {
  return !useQuery({ queryKey: queryKeys.activeCompany(), queryFn: skipToken }).isPending;
}

export function useHasPin(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.hasPin(firmaId),
    queryFn: () => companyApi.hasPin(firmaId as number),
    enabled: isSet(firmaId),
  });
}

/** A failed read counts as not authorized at once: it is not tried again. */
export function useTokenStatus(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.tokenStatus(firmaId),
    queryFn: () => authApi.getTokenStatus(firmaId as number),
    enabled: isSet(firmaId),
    retry: false,
  });
}

/** The environment of the company asked for, as a key part; it changes with the header's TEST/PROD switch. */
function useModeKey(firmaId: Id): KeyPart {
  return useAppStore((s) => modeOf(firmaId, s.activeCompany));
}

export function useInvoices(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.invoices(firmaId),
    queryFn: () => invoiceApi.list(firmaId as number),
    enabled: isSet(firmaId),
  });
}

/** Rows per page of a paged list: a few screens, so a scroll asks the core seldom and each answer stays small. */
export const INVOICE_PAGE_ROWS = 100;
export const LIST_PAGE_ROWS = INVOICE_PAGE_ROWS;

export interface ListPages<T, P extends ListPage<T> = ListPage<T>> {
  /** The row at a list index, or undefined while its page is on the way. */
  rowAt: (index: number) => T | undefined;
  /** The answer that holds the row at a list index (what a list's answer carries beside its rows). */
  pageAt: (index: number) => P | undefined;
  countAll: number | undefined;
  countMatching: number | undefined;
  /** The last answer known (its counts and whatever else a list's answer carries), or undefined. */
  latest: P | undefined;
  /** Nothing answered yet for this company. */
  isLoading: boolean;
  error: unknown;
}

export type InvoicePages = ListPages<Invoice>;

/**
 * The pages of a company's list that cover the rows `start` to `end` (one past the last), through the filters of
 * `query`. `keyOf` gives a page's cache key (under the list's own key, so every change that marks the list marks its
 * pages; the page number last), `read` asks the core for the rows from `offset`. While a new order or filter is
 * asked, the previous answer stays shown. One question is on the way at a time: a query changed while the core is
 * still answering (keys typed into a search) waits, and only the latest one is asked once the answer is in, instead
 * of every keystroke's question queuing in the core. Pages out of view leave the cache soon, so a long scroll does
 * not keep the company's history in memory.
 */
export function useListPages<T, Q extends object, P extends ListPage<T> = ListPage<T>>(
  firmaId: Id,
  query: Q,
  keyOf: (query: Q, page: number) => readonly unknown[],
  read: (query: Q, offset: number, limit: number) => Promise<P>,
  start: number,
  end: number,
  enabled = true,
): ListPages<T, P> {
  const [asked, setAsked] = useState(query);
  const first = Math.floor(start / LIST_PAGE_ROWS);
  const last = Math.max(first, Math.floor((Math.max(end, 1) - 1) / LIST_PAGE_ROWS));
  const pages: number[] = [];
  for (let p = first; p <= last; p++) pages.push(p);
  const results = useQueries({
    queries: pages.map((page) => ({
      queryKey: keyOf(asked, page),
      queryFn: (): Promise<P> => read(asked, page * LIST_PAGE_ROWS, LIST_PAGE_ROWS),
      enabled: isSet(firmaId) && enabled,
      // The same page under the previous order or filter, never another page's rows at this place.
      placeholderData: (previous: P | undefined, previousQuery: { queryKey: readonly unknown[] } | undefined) =>
        previousQuery?.queryKey.at(-1) === page && previousQuery.queryKey[1] === firmaId ? previous : undefined,
      gcTime: 20_000,
    })),
  });
  if (JSON.stringify(asked) !== JSON.stringify(query) && !results.some((r) => r.isFetching)) setAsked(query);
  // Rows and counts of the previous order or filter stay together until the new answer replaces both. While a page
  // not read before is on the way, the counts stay those last known: the list keeps its length, and so its place.
  const answered = results.find((r) => r.data !== undefined);
  const known = useRef<{ firmaId: Id; page?: P }>({ firmaId });
  if (known.current.firmaId !== firmaId) known.current = { firmaId };
  if (answered?.data) known.current.page = answered.data;
  const latest = known.current.page;
  // A page of a new question on its way shows the rows the previous question had there, not empty rows.
  const shown = useRef<{ firmaId: Id; pages: Map<number, P> }>({ firmaId, pages: new Map() });
  const before = shown.current.firmaId === firmaId ? shown.current.pages : new Map<number, P>();
  const shared = useRef(new WeakMap<P, P>());
  const now = new Map<number, P>();
  pages.forEach((page, k) => {
    const r = results[k];
    const data = r?.data ?? (r?.isPending ? before.get(page) : undefined);
    if (data) now.set(page, shared.current.get(data) ?? sharedRows(data, before, shared.current));
  });
  shown.current = { firmaId, pages: now };
  const pageAt = (index: number) => now.get(Math.floor(index / LIST_PAGE_ROWS));
  return {
    rowAt: (index) => pageAt(index)?.rows[index % LIST_PAGE_ROWS],
    pageAt,
    countAll: latest?.count_all,
    countMatching: latest?.count_matching,
    latest,
    isLoading: isSet(firmaId) && enabled && latest === undefined && results.every((r) => r.isPending),
    error: results.find((r) => r.error)?.error ?? null,
  };
}

/**
 * `page` with every row that is equal to a row shown before (the same record, unchanged) replaced by that row's object,
 * remembered in `done`: a search's key that finds rows already on the screen does not draw them again.
 */
function sharedRows<T, P extends ListPage<T>>(page: P, shownPages: Map<number, P>, done: WeakMap<P, P>): P {
  const idOf = (row: T) => (row as { id?: unknown }).id;
  const byId = new Map<unknown, T>();
  for (const p of shownPages.values()) for (const row of p.rows) if (idOf(row) !== undefined) byId.set(idOf(row), row);
  let changed = false;
  const rows = page.rows.map((row) => {
    const old = byId.get(idOf(row));
    const kept = old === undefined ? row : (replaceEqualDeep(old, row) as T);
    if (kept !== row) changed = true;
    return kept;
  });
  const out = changed ? { ...page, rows } : page;
  done.set(page, out);
  done.set(out, out);
  return out;
}

/** The invoice list's pages in the order and through the filters of `query`. */
export function useInvoicePages(
  firmaId: Id,
  query: Omit<InvoiceListQuery, 'offset' | 'limit'>,
  start: number,
  end: number,
): InvoicePages {
  return useListPages<Invoice, typeof query>(
    firmaId,
    query,
    (q, page) => queryKeys.invoicePage(firmaId, q, page),
    (q, offset, limit) => invoiceApi.list(firmaId as number, { ...q, offset, limit }),
    start,
    end,
  );
}

/** The receipts list's pages through the filters of `query`. */
export function useReceiptPages(
  firmaId: Id,
  query: Omit<ReceiptListQuery, 'offset' | 'limit'>,
  start: number,
  end: number,
) {
  return useListPages<Chitanta, typeof query>(
    firmaId,
    query,
    (q, page) => queryKeys.chitantePage(firmaId, q, page),
    (q, offset, limit) => chitantaApi.list(firmaId as number, undefined, { ...q, offset, limit }),
    start,
    end,
  );
}

/** The proformas list's pages through the search of `query`. */
export function useProformaPages(
  firmaId: Id,
  query: Omit<ProformaListQuery, 'offset' | 'limit'>,
  start: number,
  end: number,
) {
  return useListPages<Proforma, typeof query>(
    firmaId,
    query,
    (q, page) => queryKeys.proformePage(firmaId, q, page),
    (q, offset, limit) => proformaApi.list(firmaId as number, { ...q, offset, limit }),
    start,
    end,
  );
}

/** The clients list's pages through the search of `query`. */
export function usePartnerPages(
  firmaId: Id,
  query: Omit<PartnerListQuery, 'offset' | 'limit'>,
  start: number,
  end: number,
) {
  return useListPages<Partner, typeof query>(
    firmaId,
    query,
    (q, page) => queryKeys.partnersPage(firmaId, q, page),
    (q, offset, limit) => partnerApi.list(firmaId as number, { ...q, offset, limit }),
    start,
    end,
  );
}

/** The articles list's pages through the search and filters of `query`. */
export function useArticlePages(
  firmaId: Id,
  query: Omit<ArticleListQuery, 'offset' | 'limit'>,
  start: number,
  end: number,
) {
  return useListPages<Articol, typeof query>(
    firmaId,
    query,
    (q, page) => queryKeys.articolePage(firmaId, q, page),
    (q, offset, limit) => articolApi.list(firmaId as number, { ...q, offset, limit }),
    start,
    end,
  );
}

/** The stored messages' pages of one kind, through the filters of `query`; they follow the company's environment. */
export function useMessagePages(
  firmaId: Id,
  query: Omit<MessageListQuery, 'offset' | 'limit'>,
  start: number,
  end: number,
) {
  const mode = useModeKey(firmaId);
  return useListPages<AnafMessage, typeof query, MessagePage>(
    firmaId,
    query,
    (q, page) => queryKeys.anafMessagesPage(firmaId, mode, q, page),
    (q, offset, limit) => anafApi.getSavedMessages(firmaId as number, { ...q, offset, limit }),
    start,
    end,
  );
}

/** Suggestions a list offers under a field: the first matches of the text typed, asked of the core. */
export const SUGGESTION_ROWS = 20;

/**
 * The text a suggestion list asks about: the one typed, once the core has answered the previous question, so keys
 * typed meanwhile replace each other instead of each waiting for its turn in the core.
 */
function useAskedText(typed: string, busy: (asked: string) => boolean): string {
  const [asked, setAsked] = useState(typed);
  if (asked !== typed && !busy(asked)) setAsked(typed);
  return asked;
}

/**
 * The first `limit` clients whose name or CUI holds `search` (the first of the list while it is blank), read while
 * `enabled` (the suggestion list is open). The previous text's suggestions stay shown until the new ones arrive.
 */
export function usePartnerSuggestions(firmaId: Id, search: string, limit = SUGGESTION_ROWS, enabled = true) {
  const client = useQueryClient();
  const key = (text: string) => queryKeys.partnerSuggestions(firmaId, text, limit);
  const text = useAskedText(search.trim(), (asked) => client.isFetching({ queryKey: key(asked), exact: true }) > 0);
  return useQuery({
    queryKey: key(text),
    queryFn: async () => (await partnerApi.list(firmaId as number, { search: text, limit })).rows,
    enabled: isSet(firmaId) && enabled,
    placeholderData: keepPreviousData,
    gcTime: 20_000,
  });
}

/** The first `limit` active articles whose name or code holds `search`, read while `enabled`. */
export function useArticleSuggestions(firmaId: Id, search: string, limit = SUGGESTION_ROWS, enabled = true) {
  const client = useQueryClient();
  const key = (text: string) => queryKeys.articleSuggestions(firmaId, text, limit);
  const text = useAskedText(search.trim(), (asked) => client.isFetching({ queryKey: key(asked), exact: true }) > 0);
  return useQuery({
    queryKey: key(text),
    queryFn: async () => (await articolApi.list(firmaId as number, { search: text, status: 'activ', limit })).rows,
    enabled: isSet(firmaId) && enabled,
    placeholderData: keepPreviousData,
    gcTime: 20_000,
  });
}

/** One client of a company by its id, read by itself: a screen that shows one client does not read them all. */
export function usePartner(firmaId: Id, id: Id) {
  return useQuery({
    queryKey: [...queryKeys.partners(firmaId), 'one', id],
    queryFn: () => findPartner(firmaId as number, id as number),
    enabled: isSet(firmaId) && isSet(id),
  });
}

/** The client `id` of the company, or null when it is not there. */
export async function findPartner(firmaId: number, id: number): Promise<Partner | null> {
  return (await partnerApi.list(firmaId, { id, limit: 1 })).rows[0] ?? null;
}

/**
 * One stored message with its error report whole, read when a report's card opens: lists carry only the beginning
 * of a long report. `null` when the message is gone or belongs to another company or environment.
 */
export function useWholeReport(firmaId: Id, id: number, enabled: boolean) {
  const mode = useModeKey(firmaId);
  return useQuery({
    queryKey: queryKeys.anafMessageWhole(firmaId, mode, id),
    queryFn: async () => (await anafApi.getSavedMessages(firmaId as number, { id, limit: 1 })).rows[0] ?? null,
    enabled: isSet(firmaId) && enabled,
  });
}

/**
 * The submission-deadline banner's figures for the company, counted by the core. They depend on the company's
 * TEST/PROD mode (a test submission does not count in production), so the mode is part of the key.
 */
export function useSubmissionDeadline(firmaId: Id, modTest: boolean, ask = true) {
  return useQuery({
    queryKey: queryKeys.submissionDeadline(firmaId, modTest),
    queryFn: () => anafApi.getDashboardStats(firmaId as number, true),
    enabled: ask && isSet(firmaId),
  });
}

export function useInvoice(id: Id) {
  return useQuery({ queryKey: queryKeys.invoice(id), queryFn: () => invoiceApi.get(id as number), enabled: isSet(id) });
}

export function useInvoiceSeries(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.seriiFacturi(firmaId),
    queryFn: () => invoiceApi.listSerii(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useInvoiceMessages(indexIncarcare: KeyPart, firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.invoiceMessages(indexIncarcare, firmaId),
    queryFn: () => anafApi.getInvoiceMessages(indexIncarcare as string, firmaId as number),
    enabled: isSet(indexIncarcare) && isSet(firmaId),
  });
}

/** The receipts issued for one invoice, cancelled ones too, newest first: not the company's whole list. */
export function useInvoiceReceipts(firmaId: Id, facturaId: Id) {
  return useQuery({
    queryKey: queryKeys.chitanteFactura(firmaId, facturaId),
    queryFn: async () =>
      (
        await chitantaApi.list(firmaId as number, undefined, {
          factura_id: facturaId as number,
          limit: INVOICE_RECEIPTS_MAX,
        })
      ).rows,
    enabled: isSet(firmaId) && isSet(facturaId),
  });
}

/** More receipts than one invoice is ever paid by; the page's own limit. */
const INVOICE_RECEIPTS_MAX = 1000;

export function useChitanta(id: Id) {
  return useQuery({
    queryKey: queryKeys.chitanta(id),
    queryFn: () => chitantaApi.get(id as number),
    enabled: isSet(id),
  });
}

/** The unpaid invoices a payment form shows: the page the query asks for, read by the core. */
export const facturiNeplatiteQuery = (firmaId: number, query: UnpaidInvoiceQuery) => ({
  queryKey: queryKeys.facturiNeplatite(firmaId, JSON.stringify(query)),
  queryFn: () => chitantaApi.getFacturiNeplatite(firmaId, query),
});

export function useFacturiNeplatite(firmaId: Id, query: UnpaidInvoiceQuery, enabled = true) {
  return useQuery({
    ...facturiNeplatiteQuery(firmaId as number, query),
    enabled: isSet(firmaId) && enabled,
    placeholderData: keepPreviousData,
  });
}

export function useIncasariFactura(chitantaId: Id) {
  return useQuery({
    queryKey: queryKeys.incasariFactura(chitantaId),
    queryFn: () => chitantaApi.getIncasariFactura(chitantaId as number),
    enabled: isSet(chitantaId),
  });
}

export function useReceiptSeries(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.seriiChitante(firmaId),
    queryFn: () => chitantaApi.listSerii(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useUnitatiMasura() {
  return useQuery({ queryKey: queryKeys.unitatiMasura(), queryFn: () => unitateMasuraApi.list() });
}

export function useAnafMessages(firmaId: Id) {
  const mode = useModeKey(firmaId);
  return useQuery({
    queryKey: queryKeys.anafMessages(firmaId, mode),
    queryFn: () => anafApi.getSavedMessages(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useCoteTva(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.coteTva(firmaId),
    queryFn: () => cotaTvaApi.list(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useProforme(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.proforme(firmaId),
    queryFn: () => proformaApi.list(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useProforma(id: Id) {
  return useQuery({
    queryKey: queryKeys.proforma(id),
    queryFn: () => proformaApi.get(id as number),
    enabled: isSet(id),
  });
}

export function useProformaSeries(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.seriiProforme(firmaId),
    queryFn: () => proformaApi.listSerii(firmaId as number),
    enabled: isSet(firmaId),
  });
}
