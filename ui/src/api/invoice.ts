import { invokeCommand } from './invoke';
import type {
  CreateInvoice,
  Invoice,
  InvoiceListQuery,
  InvoicePage,
  InvoiceWithLines,
  Serie,
  UpdateInvoice,
} from './types';

/** Without a query every invoice of the company, newest first; with one, the page it asks for. */
function list(firmaId: number): Promise<Invoice[]>;
function list(firmaId: number, query: InvoiceListQuery): Promise<InvoicePage>;
function list(firmaId: number, query?: InvoiceListQuery) {
  return invokeCommand<Invoice[] | InvoicePage>('list_invoices', { firmaId, query });
}

export const invoiceApi = {
  list,
  get: (id: number) => invokeCommand<InvoiceWithLines>('get_invoice', { id }),
  create: (data: CreateInvoice) => invokeCommand<Invoice>('create_invoice', { data }),
  update: (id: number, data: UpdateInvoice) => invokeCommand<Invoice>('update_invoice', { id, data }),
  delete: (id: number) => invokeCommand<null>('delete_invoice', { id }),
  anulare: (id: number, motiv: string) => invokeCommand<null>('anulare_factura', { id, motiv }),
  /** Resolves with the path of the written XML file. */
  generateXml: (id: number) => invokeCommand<string>('generate_xml', { id }),
  importCsv: (filePath: string, firmaId: number) => invokeCommand<Invoice[]>('import_csv', { filePath, firmaId }),
  importXml: (filePath: string, firmaId: number) => invokeCommand<Invoice>('import_xml', { filePath, firmaId }),
  /** Resolves with the new storno invoice. */
  stornare: (id: number) => invokeCommand<Invoice>('stornare_factura', { id }),
  listSerii: (firmaId: number) => invokeCommand<Serie[]>('list_serii_facturi', { firmaId }),
  createSerie: (firmaId: number, serie: string, numarStart: number | null | undefined) =>
    invokeCommand<Serie>('create_serie_factura', { firmaId, serie, numarStart }),
  deleteSerie: (id: number) => invokeCommand<null>('delete_serie_factura', { id }),
  setSerieImplicita: (firmaId: number, serieId: number) =>
    invokeCommand<Serie>('set_serie_factura_implicita', { firmaId, serieId }),
} as const;
