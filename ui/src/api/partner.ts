import { invokeCommand } from './invoke';
import type { CreatePartner, CuiLookupResult, Partner, UpdatePartner } from './types';

export const partnerApi = {
  list: (firmaId: number) => invokeCommand<Partner[]>('list_partners', { firmaId }),
  create: (data: CreatePartner) => invokeCommand<Partner>('create_partner', { data }),
  update: (id: number, data: UpdatePartner) => invokeCommand<Partner>('update_partner', { id, data }),
  delete: (id: number) => invokeCommand<null>('delete_partner', { id }),
  lookupCui: (cui: string) => invokeCommand<CuiLookupResult>('lookup_cui', { cui }),
} as const;
