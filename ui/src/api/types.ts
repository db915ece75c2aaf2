// Records exchanged with the core. Input records keep the snake_case keys the core reads; an optional field may be
// left out, undefined or null, which the core all reads as "not sent". Result records always carry every key, with
// null where the core has no value.
// One file for every command's records, longer than the others on purpose: a record shared by several areas (a
// company, a partner, an invoice line) is defined once, and a reader checks an answer's shape in one place.

// ---------------------------------------------------------------------------------------------------------------
// Input records (the `data` argument of create and update commands)
// ---------------------------------------------------------------------------------------------------------------

type Opt<T> = T | null | undefined;

export interface CreateCompany {
  denumire: string;
  cui: string;
  cod_inregistrare?: Opt<string>;
  adresa?: Opt<string>;
  localitate?: Opt<string>;
  judet?: Opt<string>;
  tara?: Opt<string>;
  telefon?: Opt<string>;
  email?: Opt<string>;
  iban?: Opt<string>;
  banca?: Opt<string>;
  iban2?: Opt<string>;
  banca2?: Opt<string>;
  tip_tva?: Opt<string>;
}

export interface UpdateCompany {
  denumire?: Opt<string>;
  cui?: Opt<string>;
  cod_inregistrare?: Opt<string>;
  adresa?: Opt<string>;
  localitate?: Opt<string>;
  judet?: Opt<string>;
  tara?: Opt<string>;
  telefon?: Opt<string>;
  email?: Opt<string>;
  iban?: Opt<string>;
  banca?: Opt<string>;
  iban2?: Opt<string>;
  banca2?: Opt<string>;
  tip_tva?: Opt<string>;
}

export interface CreatePartner {
  firma_id: number;
  denumire: string;
  cui?: Opt<string>;
  cod_tara?: Opt<string>;
  adresa?: Opt<string>;
  localitate?: Opt<string>;
  judet?: Opt<string>;
  tara?: Opt<string>;
  cod_inregistrare?: Opt<string>;
  email?: Opt<string>;
  telefon?: Opt<string>;
  platitor_tva?: Opt<boolean>;
}

export interface UpdatePartner {
  denumire?: Opt<string>;
  cui?: Opt<string>;
  cod_tara?: Opt<string>;
  adresa?: Opt<string>;
  localitate?: Opt<string>;
  judet?: Opt<string>;
  tara?: Opt<string>;
  cod_inregistrare?: Opt<string>;
  email?: Opt<string>;
  telefon?: Opt<string>;
  platitor_tva?: Opt<boolean>;
}

export interface CreateArticol {
  firma_id: number;
  cod?: Opt<string>;
  denumire: string;
  um?: Opt<string>;
  pret?: Opt<number>;
  /** A percentage (19, 19.5), unlike the VAT code text of document lines. */
  cota_tva?: Opt<number>;
  tip?: Opt<string>;
  descriere?: Opt<string>;
}

export interface UpdateArticol {
  cod?: Opt<string>;
  denumire?: Opt<string>;
  um?: Opt<string>;
  pret?: Opt<number>;
  cota_tva?: Opt<number>;
  tip?: Opt<string>;
  descriere?: Opt<string>;
  activ?: Opt<boolean>;
}

export interface CreateCotaTva {
  firma_id: number;
  cod: string;
  denumire: string;
  procent: number;
  cod_ubl?: Opt<string>;
  ordine?: Opt<number>;
}

export interface UpdateCotaTva {
  denumire?: Opt<string>;
  procent?: Opt<number>;
  cod_ubl?: Opt<string>;
  activa?: Opt<boolean>;
  ordine?: Opt<number>;
}

export interface CreateUnitateMasura {
  cod: string;
  denumire: string;
}

export interface UpdateUnitateMasura {
  cod?: Opt<string>;
  denumire?: Opt<string>;
  activa?: Opt<boolean>;
}

/** One document line; `cota_tva` is the VAT code as text ("21", "9", "0", "E", "AE", ...), never a number. */
export interface CreateInvoiceLine {
  denumire: string;
  um?: Opt<string>;
  um_ubl?: Opt<string>;
  cantitate: number;
  pret_unitar: number;
  cota_tva?: Opt<string>;
}

export interface CreateInvoice {
  firma_id: number;
  partener_id?: Opt<number>;
  seria: string;
  numar: number;
  data_emitere: string;
  data_scadenta?: Opt<string>;
  moneda?: Opt<string>;
  mod_plata?: Opt<string>;
  observatii?: Opt<string>;
  linii: CreateInvoiceLine[];
}

/** An absent `linii` keeps the stored lines; an empty array removes them all. */
export interface UpdateInvoice {
  partener_id?: Opt<number>;
  seria?: Opt<string>;
  numar?: Opt<number>;
  data_emitere?: Opt<string>;
  data_scadenta?: Opt<string>;
  moneda?: Opt<string>;
  mod_plata?: Opt<string>;
  observatii?: Opt<string>;
  linii?: Opt<CreateInvoiceLine[]>;
}

export type CreateProformaLine = CreateInvoiceLine;

export interface CreateProforma {
  firma_id: number;
  partener_id?: Opt<number>;
  seria: string;
  numar: number;
  data_emitere: string;
  data_scadenta?: Opt<string>;
  moneda?: Opt<string>;
  observatii?: Opt<string>;
  linii: CreateProformaLine[];
}

export interface UpdateProforma {
  partener_id?: Opt<number>;
  seria?: Opt<string>;
  numar?: Opt<number>;
  data_emitere?: Opt<string>;
  data_scadenta?: Opt<string>;
  moneda?: Opt<string>;
  observatii?: Opt<string>;
  linii?: Opt<CreateProformaLine[]>;
}

export interface AlocareFactura {
  factura_id: number;
  suma_alocata: number;
}

export interface CreateChitanta {
  firma_id: number;
  factura_id?: Opt<number>;
  /** The receipt series to number from (a row of the receipt series). */
  serie_id?: Opt<number>;
  data_emitere: string;
  platitor: string;
  cui_platitor?: Opt<string>;
  suma: number;
  moneda?: Opt<string>;
  mod_plata?: Opt<string>;
  reprezentand?: Opt<string>;
  numar_document?: Opt<string>;
  data_document?: Opt<string>;
  alocari?: Opt<AlocareFactura[]>;
}

export interface UpdateChitanta {
  factura_id?: Opt<number>;
  data_emitere?: Opt<string>;
  platitor?: Opt<string>;
  cui_platitor?: Opt<string>;
  suma?: Opt<number>;
  moneda?: Opt<string>;
  mod_plata?: Opt<string>;
  reprezentand?: Opt<string>;
  numar_document?: Opt<string>;
  data_document?: Opt<string>;
}

// ---------------------------------------------------------------------------------------------------------------
// Result records
// ---------------------------------------------------------------------------------------------------------------

export interface Company {
  id: number;
  denumire: string;
  cui: string;
  cod_inregistrare: string | null;
  adresa: string | null;
  localitate: string | null;
  judet: string | null;
  tara: string;
  telefon: string | null;
  email: string | null;
  iban: string | null;
  banca: string | null;
  iban2: string | null;
  banca2: string | null;
  tip_tva: string;
  selectata: boolean;
  mod_test: boolean;
  /** Whether the company is locked with a PIN; the PIN's stored form never leaves the core. */
  has_pin: boolean;
  created_at: string | null;
}

export interface AuthUrlResponse {
  url: string;
  session_token: string;
}

export interface TokenStatus {
  authenticated: boolean;
  expires_at: string | null;
  has_refresh_token: boolean;
}

/** `success` false is an answer, not a failure: the promise resolves and `message` says why. */
export interface ApiResponse {
  success: boolean;
  message: string;
}

export interface Partner {
  id: number;
  firma_id: number;
  denumire: string;
  cui: string | null;
  cod_tara: string;
  adresa: string | null;
  localitate: string | null;
  judet: string | null;
  tara: string;
  cod_inregistrare: string | null;
  email: string | null;
  telefon: string | null;
  platitor_tva: boolean;
  created_at: string | null;
}

export interface Articol {
  id: number;
  firma_id: number;
  cod: string | null;
  denumire: string;
  um: string;
  pret: number;
  cota_tva: number;
  tip: string;
  descriere: string | null;
  activ: boolean;
  created_at: string | null;
}

export interface CotaTva {
  id: number;
  firma_id: number;
  cod: string;
  denumire: string;
  procent: number;
  cod_ubl: string;
  activa: boolean;
  ordine: number;
  created_at: string | null;
}

export interface UnitateMasura {
  id: number;
  cod: string;
  denumire: string;
  activa: boolean;
  created_at: string | null;
}

/** The registry never leaves a value out: a missing one is an empty text. */
export interface CuiLookupResult {
  cui: string;
  denumire: string;
  adresa: string;
  cod_inregistrare: string;
  telefon: string;
  localitate: string;
  judet: string;
  platitor_tva: boolean;
  stare_inregistrare: string;
}

/** One page of the invoice list; every field may be left out (newest first, every invoice, the first 100). */
export interface InvoiceListQuery {
  offset?: number;
  /** 1 to 1000. */
  limit?: number;
  sort?: 'data_emitere' | 'numar' | 'data_scadenta' | 'total';
  direction?: 'asc' | 'desc';
  search?: string;
  /** The list's status filter, or "de_transmis": neither cancelled nor accepted by the tax authority. */
  status?: 'toate' | 'noua' | 'incarcata' | 'depusa' | 'eroare' | 'de_transmis';
  /** "YYYY-MM-DD", both ends included. */
  de_la?: string;
  pana_la?: string;
}

/** The answer to a list query: the page's rows, all rows of the list and those the query lets through. */
export interface ListPage<T> {
  rows: T[];
  count_all: number;
  count_matching: number;
}

export type InvoicePage = ListPage<Invoice>;

/** One page of the partners (by name); every field may be left out. */
export interface PartnerListQuery {
  offset?: number;
  /** 1 to 1000. */
  limit?: number;
  /** Found in the name and the CUI; case and the Romanian diacritics do not matter. */
  search?: string;
  /** Only this partner, for a screen that shows one. */
  id?: number;
}

/** One page of the articles (by name) through the articles screen's filters; every field may be left out. */
export interface ArticleListQuery {
  offset?: number;
  /** 1 to 1000. */
  limit?: number;
  /** Found in the name and the code; case and the Romanian diacritics do not matter. */
  search?: string;
  tip?: 'toate' | 'produs' | 'serviciu';
  status?: 'toate' | 'activ' | 'inactiv';
}

/** One page of the receipts list (newest first); every field may be left out. */
export interface ReceiptListQuery {
  offset?: number;
  limit?: number;
  /** Found in the payer, "SERIE-NUMĂR" and the payer's CUI. */
  search?: string;
  status?: 'toate' | 'activa' | 'anulata';
  /** One payment mode; empty for all. */
  mod_plata?: string;
  /** Only the receipts issued for this invoice, whatever their status. */
  factura_id?: number;
}

/**
 * The unpaid invoices a payment form shows, oldest first; every field may be left out. The payer's filters compare
 * whole: `cui_partener` without spaces, letter case and the "RO" prefix, `denumire_partener` without letter case,
 * Romanian diacritics and repeated spaces. `ids` stay listed, while unpaid, whatever the filters.
 */
export interface UnpaidInvoiceQuery {
  offset?: number;
  /** 1 to 1000. */
  limit?: number;
  /** Found in "SERIE-NUMĂR" (also with a space, or bare) and the client's name. */
  search?: string;
  partener_id?: number;
  cui_partener?: string;
  denumire_partener?: string;
  /** The invoice's currency ("RON" for one stored without). */
  moneda?: string;
  ids?: number[];
}

/** One page of the proformas list (newest first); every field may be left out. */
export interface ProformaListQuery {
  offset?: number;
  limit?: number;
  search?: string;
}

/** One page of the stored messages of one kind (newest first); every field may be left out. */
export interface MessageListQuery {
  offset?: number;
  limit?: number;
  tip?: string;
  /** "YYYY-MM-DD", both ends included, on the invoice's date, else the message's. */
  de_la?: string;
  pana_la?: string;
  /** Only the messages with neither an XML nor a PDF file. */
  nedescarcate?: boolean;
  /** The unresolved first, each group in the list's order. */
  nerezolvate_intai?: boolean;
  /** Only the message with this id, its error report whole (lists cut a long report, ending it with "…"). */
  id?: number;
}

export interface MessagePage extends ListPage<AnafMessage> {
  /** Among the matching messages: those not downloaded, those with a PDF. */
  count_nedescarcate: number;
  count_cu_pdf: number;
  /** The company's invoice of each upload index on the page. */
  facturi: Record<string, { id: number; seria: string; numar: number }>;
}

export interface Invoice {
  id: number;
  firma_id: number;
  partener_id: number | null;
  seria: string;
  numar: number;
  data_emitere: string;
  data_scadenta: string | null;
  moneda: string;
  mod_plata: string;
  observatii: string | null;
  total_fara_tva: number;
  total_tva: number;
  total: number;
  index_incarcare: string | null;
  execution_status: string | null;
  status_depunere: string | null;
  date_response: string | null;
  xml_path: string | null;
  created_at: string | null;
  /** 0 or 1, an integer unlike the boolean flags of other records. */
  anulata: number;
  motiv_anulare: string | null;
  data_anulare: string | null;
  /** 0 or 1. */
  stornata: number;
  storno_ref_id: number | null;
  partener_denumire: string | null;
  suma_incasata: number;
  /** An upload of the invoice is out now, from this window or another one. */
  incarcare_in_curs: boolean;
  /** UTC time an upload of it ended without an answer: ANAF may hold it, so the next send asks first. */
  incarcare_neconfirmata: string | null;
}

export interface InvoiceLine {
  id: number;
  factura_id: number;
  nr_linie: number;
  denumire: string;
  um: string;
  um_ubl: string;
  cantitate: number;
  pret_unitar: number;
  cota_tva: string;
  valoare_linie: number;
  valoare_tva: number;
}

export interface InvoiceWithLines {
  invoice: Invoice;
  lines: InvoiceLine[];
}

/** A numbering series of invoices, proformas or receipts: the same shape for all three. */
export interface Serie {
  id: number;
  firma_id: number;
  serie: string;
  numar_curent: number;
  numar_start: number;
  implicita: boolean;
  created_at: string | null;
}

export interface AnafMessage {
  id: number;
  firma_id: number;
  tip: string;
  id_factura: string | null;
  id_solicitare: string | null;
  cui_emitent: string | null;
  cui_beneficiar: string | null;
  detalii: string | null;
  numar_factura: string | null;
  data_factura: string | null;
  emitent: string | null;
  beneficiar: string | null;
  valoare: number | null;
  pdf_path: string | null;
  xml_path: string | null;
  zip_path: string | null;
  mesaj_eroare: string | null;
  data_creare: string | null;
  created_at: string | null;
  /** 0 or 1. */
  rezolvata: number;
  /** The currency of `valoare`; null until the invoice's file was read (such rows count as RON). */
  moneda?: string | null;
}

/** The arguments of one upload (see `anafApi.uploadXml`). */
export interface UploadRequest {
  invoiceId: number;
  modTest?: boolean | null;
  confirmaRetrimitere?: boolean | null;
}

export interface UploadResponse {
  success: boolean;
  index_incarcare: string | null;
  message: string;
}

export interface ValidationResult {
  valid: boolean;
  message: string;
}

export interface StatusResponse {
  execution_status: string;
  download_id: string | null;
  message: string;
}

export interface DashboardStats {
  total_primite: number;
  nedescarcate: number;
  cu_pdf: number;
  total_depuse: number;
  total_erori: number;
  facturi_emise: number;
  recente: number;
  valoare_primite: number;
  has_token: boolean;
  /** `valoare_primite` by currency code (rows stored without one count as RON); never shown added together. */
  valori_primite: { moneda: string; valoare: number }[];
}

/** `get_dashboard_stats` with `termenDepunere`: the invoices still to send and the oldest issue date among them. */
export interface SubmissionDeadline {
  netransmise: number;
  /** "YYYY-MM-DD"; null when no invoice waits. */
  cea_mai_veche: string | null;
}

export interface DownloadResponse {
  success: boolean;
  pdf_path: string | null;
  xml_path: string | null;
  message: string;
}

export interface Proforma {
  id: number;
  firma_id: number;
  partener_id: number | null;
  seria: string;
  numar: number;
  data_emitere: string;
  data_scadenta: string | null;
  moneda: string;
  observatii: string | null;
  total_fara_tva: number;
  total_tva: number;
  total: number;
  factura_id: number | null;
  created_at: string | null;
  partener_denumire: string | null;
  /** 1 once cancelled; the proforma is still listed and printed, marked. */
  anulata: number;
  data_anulare: string | null;
}

export interface ProformaLine {
  id: number;
  proforma_id: number;
  nr_linie: number;
  denumire: string;
  um: string;
  um_ubl: string;
  cantitate: number;
  pret_unitar: number;
  cota_tva: string;
  valoare_linie: number;
  valoare_tva: number;
}

export interface ProformaWithLines {
  proforma: Proforma;
  lines: ProformaLine[];
}

export interface Chitanta {
  id: number;
  firma_id: number;
  factura_id: number | null;
  serie: string;
  numar: number;
  data_emitere: string;
  platitor: string;
  cui_platitor: string | null;
  suma: number;
  moneda: string;
  mod_plata: string;
  reprezentand: string | null;
  numar_document: string | null;
  data_document: string | null;
  status: string;
  motiv_anulare: string | null;
  data_anulare: string | null;
  created_at: string | null;
  factura_serie: string | null;
  factura_numar: number | null;
}

export interface FacturaNeplatita {
  id: number;
  seria: string;
  numar: number;
  data_emitere: string;
  partener_id: number | null;
  partener_denumire: string | null;
  cui_partener: string | null;
  total: number;
  moneda: string;
  suma_incasata: number;
  rest_de_plata: number;
}

export interface IncasareFactura {
  id: number;
  chitanta_id: number;
  factura_id: number;
  suma_alocata: number;
  factura_serie: string | null;
  factura_numar: number | null;
}
