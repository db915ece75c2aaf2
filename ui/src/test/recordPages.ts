import type { ArticleListQuery, Articol, Partner, PartnerListQuery } from '../api/types';
import { searchFor } from './coreSearch';

// What the core finds for the clients and articles lists' queries, over a fake's whole list: texts compared as the
// core compares them (./coreSearch), in the list's own order.

export function filterPartnerRows(all: readonly Partner[], query: PartnerListQuery): Partner[] {
  const found = searchFor(query.search ?? '');
  return all.filter((p) => (query.id === undefined || p.id === query.id) && found(p.denumire, p.cui));
}

export function filterArticleRows(all: readonly Articol[], query: ArticleListQuery): Articol[] {
  const found = searchFor(query.search ?? '');
  return all.filter(
    (a) =>
      found(a.denumire, a.cod) &&
      (query.tip === undefined || query.tip === 'toate' || a.tip === query.tip) &&
      (query.status === undefined || query.status === 'toate' || a.activ === (query.status === 'activ')),
  );
}
