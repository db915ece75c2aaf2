import { invokeCommand } from './invoke';
import type { Articol, CreateArticol, UpdateArticol } from './types';

export const articolApi = {
  list: (firmaId: number) => invokeCommand<Articol[]>('list_articole', { firmaId }),
  get: (id: number) => invokeCommand<Articol>('get_articol', { id }),
  create: (data: CreateArticol) => invokeCommand<Articol>('create_articol', { data }),
  update: (id: number, data: UpdateArticol) => invokeCommand<Articol>('update_articol', { id, data }),
  delete: (id: number) => invokeCommand<null>('delete_articol', { id }),
} as const;
