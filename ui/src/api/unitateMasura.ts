import { invokeCommand } from './invoke';
import type { CreateUnitateMasura, UnitateMasura, UpdateUnitateMasura } from './types';

export const unitateMasuraApi = {
  list: () => invokeCommand<UnitateMasura[]>('list_unitati_masura', {}),
  create: (data: CreateUnitateMasura) => invokeCommand<UnitateMasura>('create_unitate_masura', { data }),
  update: (id: number, data: UpdateUnitateMasura) =>
    invokeCommand<UnitateMasura>('update_unitate_masura', { id, data }),
  delete: (id: number) => invokeCommand<null>('delete_unitate_masura', { id }),
} as const;
