import { invokeCommand } from './invoke';
import type { CotaTva, CreateCotaTva, UpdateCotaTva } from './types';

export const cotaTvaApi = {
  list: (firmaId: number) => invokeCommand<CotaTva[]>('list_cote_tva', { firmaId }),
  create: (data: CreateCotaTva) => invokeCommand<CotaTva>('create_cota_tva', { data }),
  update: (id: number, data: UpdateCotaTva) => invokeCommand<CotaTva>('update_cota_tva', { id, data }),
  delete: (id: number) => invokeCommand<null>('delete_cota_tva', { id }),
} as const;
