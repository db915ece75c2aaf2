import { invokeCommand } from './invoke';
import type {
  Chitanta,
  CreateChitanta,
  FacturaNeplatita,
  IncasareFactura,
  ListPage,
  ReceiptListQuery,
  Serie,
  UnpaidInvoiceQuery,
  UpdateChitanta,
} from './types';

/**
 * Every receipt of the company, newest first; with an invoice, only the active receipts that pay it; with a query,
 * the page of the whole list it asks for.
 */
function list(firmaId: number, facturaId?: number): Promise<Chitanta[]>;
function list(firmaId: number, facturaId: undefined, query: ReceiptListQuery): Promise<ListPage<Chitanta>>;
function list(firmaId: number, facturaId?: number, query?: ReceiptListQuery) {
  return invokeCommand<Chitanta[] | ListPage<Chitanta>>('list_chitante', { firmaId, facturaId, query });
}

/** Every unpaid invoice of the company, oldest first; with a query, the page of them it asks for. */
function getFacturiNeplatite(firmaId: number): Promise<FacturaNeplatita[]>;
function getFacturiNeplatite(firmaId: number, query: UnpaidInvoiceQuery): Promise<ListPage<FacturaNeplatita>>;
function getFacturiNeplatite(firmaId: number, query?: UnpaidInvoiceQuery) {
  return invokeCommand<FacturaNeplatita[] | ListPage<FacturaNeplatita>>('get_facturi_neplatite', { firmaId, query });
}

export const chitantaApi = {
  list,
  get: (id: number) => invokeCommand<Chitanta>('get_chitanta', { id }),
  create: (data: CreateChitanta) => invokeCommand<Chitanta>('create_chitanta', { data }),
  update: (id: number, data: UpdateChitanta) => invokeCommand<Chitanta>('update_chitanta', { id, data }),
  delete: (id: number) => invokeCommand<null>('delete_chitanta', { id }),
  anuleaza: (id: number, motiv: string) => invokeCommand<Chitanta>('anuleaza_chitanta', { id, motiv }),
  reactiveaza: (id: number) => invokeCommand<Chitanta>('reactiveaza_chitanta', { id }),
  listSerii: (firmaId: number) => invokeCommand<Serie[]>('list_serii_chitante', { firmaId }),
  createSerie: (firmaId: number, serie: string, numarStart: number | null | undefined) =>
    invokeCommand<Serie>('create_serie_chitanta', { firmaId, serie, numarStart }),
  deleteSerie: (id: number) => invokeCommand<null>('delete_serie_chitanta', { id }),
  setSerieImplicita: (firmaId: number, serieId: number) =>
    invokeCommand<Serie>('set_serie_implicita', { firmaId, serieId }),
  getFacturiNeplatite,
  getIncasariFactura: (chitantaId: number) => invokeCommand<IncasareFactura[]>('get_incasari_factura', { chitantaId }),
} as const;
