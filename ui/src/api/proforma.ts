import { invokeCommand } from './invoke';
import type {
  CreateProforma,
  Invoice,
  ListPage,
  Proforma,
  ProformaListQuery,
  ProformaWithLines,
  Serie,
  UpdateProforma,
} from './types';

/** Without a query every proforma of the company, newest first; with one, the page it asks for. */
function list(firmaId: number): Promise<Proforma[]>;
function list(firmaId: number, query: ProformaListQuery): Promise<ListPage<Proforma>>;
function list(firmaId: number, query?: ProformaListQuery) {
  return invokeCommand<Proforma[] | ListPage<Proforma>>('list_proforme', { firmaId, query });
}

export const proformaApi = {
  list,
  get: (id: number) => invokeCommand<ProformaWithLines>('get_proforma', { id }),
  create: (data: CreateProforma) => invokeCommand<Proforma>('create_proforma', { data }),
  update: (id: number, data: UpdateProforma) => invokeCommand<Proforma>('update_proforma', { id, data }),
  delete: (id: number) => invokeCommand<null>('delete_proforma', { id }),
  anulare: (id: number, motiv: string) => invokeCommand<null>('anulare_proforma', { id, motiv }),
  createFactura: (proformaId: number, seriaFactura: string, numarFactura: number) =>
    invokeCommand<Invoice>('create_factura_din_proforma', { proformaId, seriaFactura, numarFactura }),
  listSerii: (firmaId: number) => invokeCommand<Serie[]>('list_serii_proforme', { firmaId }),
  createSerie: (firmaId: number, serie: string, numarStart: number | null | undefined) =>
    invokeCommand<Serie>('create_serie_proforma', { firmaId, serie, numarStart }),
  deleteSerie: (id: number) => invokeCommand<null>('delete_serie_proforma', { id }),
  setSerieImplicita: (firmaId: number, serieId: number) =>
    invokeCommand<Serie>('set_serie_proforma_implicita', { firmaId, serieId }),
} as const;
