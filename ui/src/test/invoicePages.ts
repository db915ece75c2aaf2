import type { Invoice, InvoiceListQuery, InvoicePage } from '../api/types';
import type { StatusFilter } from '../pages/invoices/listRules';
import { filterInvoices, sortInvoices } from './coreLists';

/**
 * What the core answers to `list_invoices` for a fake's invoices (given newest first, as the core keeps them):
 * without a query the whole list, with one the page the query asks for, its filters and order applied over the
 * whole list by the core's rules (./coreLists).
 */
export function answerInvoiceList(all: readonly Invoice[], args: Record<string, unknown>): Invoice[] | InvoicePage {
  const query = args.query as InvoiceListQuery | undefined | null;
  if (!query) return [...all];
  const transmit = query.status === 'de_transmis';
  const kept = filterInvoices(all, {
    search: query.search ?? '',
    status: transmit ? 'toate' : ((query.status ?? 'toate') as StatusFilter),
    from: query.de_la ?? '',
    to: query.pana_la ?? '',
  }).filter(
    (inv) => !transmit || (!inv.anulata && inv.status_depunere !== 'depusa' && inv.status_depunere !== 'validata'),
  );
  const sorted = sortInvoices(kept, { key: query.sort ?? 'data_emitere', direction: query.direction ?? 'desc' });
  const offset = query.offset ?? 0;
  return {
    rows: sorted.slice(offset, offset + (query.limit ?? 100)),
    count_all: all.length,
    count_matching: sorted.length,
  };
}
