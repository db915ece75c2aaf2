import { invokeCommand } from './invoke';
import type { Chitanta, CreateChitanta, FacturaNeplatita, IncasareFactura, Serie, UpdateChitanta } from './types';

export const chitantaApi = {
  /** Every receipt of the company; with an invoice, only the active receipts that pay it. */
  list: (firmaId: number, facturaId?: number) => invokeCommand<Chitanta[]>('list_chitante', { firmaId, facturaId }),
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
  getFacturiNeplatite: (firmaId: number) => invokeCommand<FacturaNeplatita[]>('get_facturi_neplatite', { firmaId }),
  getIncasariFactura: (chitantaId: number) => invokeCommand<IncasareFactura[]>('get_incasari_factura', { chitantaId }),
} as const;
