import { invokeCommand } from './invoke';
import type { ArticleListQuery, Articol, CreateArticol, ListPage, UpdateArticol } from './types';

/** Without a query every article of the company, by name; with one, the page it asks for. */
function list(firmaId: number): Promise<Articol[]>;
function list(firmaId: number, query: ArticleListQuery): Promise<ListPage<Articol>>;
function list(firmaId: number, query?: ArticleListQuery) {
  return invokeCommand<Articol[] | ListPage<Articol>>('list_articole', { firmaId, query });
}

export const articolApi = {
  list,
  get: (id: number) => invokeCommand<Articol>('get_articol', { id }),
  create: (data: CreateArticol) => invokeCommand<Articol>('create_articol', { data }),
  update: (id: number, data: UpdateArticol) => invokeCommand<Articol>('update_articol', { id, data }),
  delete: (id: number) => invokeCommand<null>('delete_articol', { id }),
} as const;
