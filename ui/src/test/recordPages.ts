import type { ArticleListQuery, Articol, Partner, PartnerListQuery } from '../api/types';

// What the core finds for the clients and articles lists' queries, over a fake's whole list: texts compared folded
// the Romanian way (letter case and the marks of ș ş ț ţ ă â î do not matter), in the list's own order.

/** The text as the core compares it: lower case, without diacritics. */
export function foldRo(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
}

const holds = (needle: string, ...texts: (string | null)[]) =>
  texts.some((t) => t !== null && foldRo(t).includes(needle));

export function filterPartnerRows(all: readonly Partner[], query: PartnerListQuery): Partner[] {
  const needle = foldRo((query.search ?? '').trim());
  return all.filter((p) => (query.id === undefined || p.id === query.id) && holds(needle, p.denumire, p.cui));
}

export function filterArticleRows(all: readonly Articol[], query: ArticleListQuery): Articol[] {
  const needle = foldRo((query.search ?? '').trim());
  return all.filter(
    (a) =>
      holds(needle, a.denumire, a.cod) &&
      (query.tip === undefined || query.tip === 'toate' || a.tip === query.tip) &&
      (query.status === undefined || query.status === 'toate' || a.activ === (query.status === 'activ')),
  );
}
