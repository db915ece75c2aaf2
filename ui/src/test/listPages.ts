import type {
  AnafMessage,
  Articol,
  Chitanta,
  FacturaNeplatita,
  Invoice,
  ListPage,
  MessageListQuery,
  MessagePage,
  Partner,
  Proforma,
  ProformaListQuery,
  ReceiptListQuery,
  UnpaidInvoiceQuery,
} from '../api/types';
import { isUndownloaded } from '../pages/einvoicing/messageRules';
import { filterByDate, filterProformas, filterReceipts, invoicesByIndex } from './coreLists';
import { foldForSearch as foldRo } from './coreSearch';
import { filterArticleRows, filterPartnerRows } from './recordPages';

// What the core answers to a list command with a query, for a fake's whole list (given in the core's own order):
// the page the query asks for, its filters applied over the whole list by the core's rules (./coreLists).

function page<T>(all: readonly T[], kept: readonly T[], query: { offset?: number; limit?: number }): ListPage<T> {
  const offset = query.offset ?? 0;
  return {
    rows: kept.slice(offset, offset + (query.limit ?? 100)),
    count_all: all.length,
    count_matching: kept.length,
  };
}

export const PAGED_COMMANDS = [
  'list_chitante',
  'list_proforme',
  'get_saved_messages',
  'list_partners',
  'list_articole',
  'get_facturi_neplatite',
] as const;

const cuiKey = (cui: string) => cui.replace(/\s+/g, '').toUpperCase().replace(/^RO/, '');
const nameKey = (name: string) => foldRo(name).trim().replace(/\s+/g, ' ');

/** The unpaid invoices the core gives a payment form: its filters narrow, the invoices in `ids` stay. */
export function filterUnpaid(all: readonly FacturaNeplatita[], q: UnpaidInvoiceQuery): FacturaNeplatita[] {
  const needle = foldRo((q.search ?? '').trim());
  const number = needle.replace(/[\s-]+/g, '');
  const cui = cuiKey(q.cui_partener ?? '');
  const name = nameKey(q.denumire_partener ?? '');
  const kept = new Set(q.ids ?? []);
  return all.filter(
    (f) =>
      kept.has(f.id) ||
      ((q.partener_id === undefined || f.partener_id === q.partener_id) &&
        (cui === '' || cuiKey(f.cui_partener ?? '') === cui) &&
        (cui !== '' || name === '' || nameKey(f.partener_denumire ?? '') === name) &&
        (q.moneda === undefined || f.moneda === q.moneda) &&
        (needle === '' ||
          foldRo(`${f.seria}${f.numar}`).includes(number) ||
          foldRo(f.partener_denumire ?? '').includes(needle))),
  );
}

/**
 * The page of `name`'s whole answer `all` for `query`; `invoices` (the company's, newest first) name the messages'
 * upload indexes.
 */
export function answerListPage(
  name: string,
  all: readonly unknown[],
  query: Record<string, unknown>,
  invoices: readonly Invoice[] = [],
): unknown {
  if (name === 'list_chitante') {
    const q = query as ReceiptListQuery;
    const kept = filterReceipts(all as Chitanta[], {
      search: q.search ?? '',
      status: q.status ?? 'toate',
      mode: q.mod_plata ?? '',
    });
    return page(all, kept, q);
  }
  if (name === 'get_facturi_neplatite')
    return page(all, filterUnpaid(all as FacturaNeplatita[], query as UnpaidInvoiceQuery), query);
  if (name === 'list_partners') return page(all, filterPartnerRows(all as Partner[], query), query);
  if (name === 'list_articole') return page(all, filterArticleRows(all as Articol[], query), query);
  if (name === 'list_proforme') {
    const q = query as ProformaListQuery;
    return page(all, filterProformas(all as Proforma[], q.search ?? ''), q);
  }
  const q = query as MessageListQuery;
  const ofKind = (all as AnafMessage[]).filter(
    (m) => (q.tip === undefined || m.tip === q.tip) && (q.id === undefined || m.id === q.id),
  );
  const ordered = q.nerezolvate_intai ? [...ofKind].sort((a, b) => a.rezolvata - b.rezolvata) : ofKind;
  const dated = filterByDate(ordered, q.de_la ?? '', q.pana_la ?? '');
  const kept = q.nedescarcate ? dated.filter(isUndownloaded) : dated;
  const answer = page(ofKind, kept, q);
  const linked = invoicesByIndex(invoices);
  const facturi: MessagePage['facturi'] = {};
  for (const m of answer.rows) {
    const inv = m.id_solicitare ? linked.get(m.id_solicitare) : undefined;
    if (inv && m.id_solicitare) facturi[m.id_solicitare] = inv;
  }
  return {
    ...answer,
    count_nedescarcate: dated.filter(isUndownloaded).length,
    count_cu_pdf: dated.filter((m) => Boolean(m.pdf_path)).length,
    facturi,
  } satisfies MessagePage;
}
