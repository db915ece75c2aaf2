import { invokeCommand } from './invoke';
import type { CreatePartner, CuiLookupResult, ListPage, Partner, PartnerListQuery, UpdatePartner } from './types';

/** Without a query every partner of the company, by name; with one, the page it asks for. */
function list(firmaId: number): Promise<Partner[]>;
function list(firmaId: number, query: PartnerListQuery): Promise<ListPage<Partner>>;
function list(firmaId: number, query?: PartnerListQuery) {
  return invokeCommand<Partner[] | ListPage<Partner>>('list_partners', { firmaId, query });
}

export const partnerApi = {
  list,
  create: (data: CreatePartner) => invokeCommand<Partner>('create_partner', { data }),
  update: (id: number, data: UpdatePartner) => invokeCommand<Partner>('update_partner', { id, data }),
  delete: (id: number) => invokeCommand<null>('delete_partner', { id }),
  lookupCui: (cui: string) => invokeCommand<CuiLookupResult>('lookup_cui', { cui }),
} as const;
