// Every cache key of the interface is built here. A key is a fixed word followed by the read's arguments; called
// with fewer arguments, a builder gives the prefix that marks every key beginning with it (["invoices"] covers the
// invoice lists of all companies, ["invoices", 7] only that of company 7).

/** A key element: an id, a company id or an upload index; null or undefined while it is not known yet. */
export type KeyPart = number | string | null | undefined;

export const queryKeys = {
  companies: () => ['companies'] as const,
  activeCompany: () => ['activeCompany'] as const,
  hasPin: (...args: [firmaId?: KeyPart]) => ['hasPin', ...args] as const,
  tokenStatus: (...args: [firmaId?: KeyPart]) => ['token_status', ...args] as const,
  invoices: (...args: [firmaId?: KeyPart]) => ['invoices', ...args] as const,
  /** One page of a company's invoice list; under the company's list key, so every change that marks it marks these. */
  invoicePage: (firmaId: KeyPart, query: object, page: number) => ['invoices', firmaId, 'page', query, page] as const,
  /**
   * The submission-deadline banner's figures, per company mode (they follow it). Under the company's invoice key, so
   * every change that marks the company's invoices marks them too.
   */
  submissionDeadline: (firmaId: KeyPart, modTest: boolean) =>
    ['invoices', firmaId, 'termen_depunere', modTest ? 'test' : 'prod'] as const,
  invoice: (...args: [id?: KeyPart]) => ['invoice', ...args] as const,
  seriiFacturi: (...args: [firmaId?: KeyPart]) => ['serii_facturi', ...args] as const,
  invoiceMessages: (...args: [indexIncarcare?: KeyPart, firmaId?: KeyPart]) => ['invoice_messages', ...args] as const,
  chitante: (...args: [firmaId?: KeyPart]) => ['chitante', ...args] as const,
  /** One page of a company's receipts list; under the company's receipts key, so every change that marks it marks these. */
  chitantePage: (firmaId: KeyPart, query: object, page: number) => ['chitante', firmaId, 'page', query, page] as const,
  chitanta: (...args: [id?: KeyPart]) => ['chitanta', ...args] as const,
  /** A company's unpaid invoices; a form's query of them under the company's key, so every change that marks it marks these. */
  facturiNeplatite: (...args: [firmaId?: KeyPart, query?: KeyPart]) => ['facturi_neplatite', ...args] as const,
  incasariFactura: (...args: [chitantaId?: KeyPart]) => ['incasari_factura', ...args] as const,
  seriiChitante: (...args: [firmaId?: KeyPart]) => ['serii_chitante', ...args] as const,
  /** One invoice's receipts; under the company's receipts key, so every change of a receipt marks it. */
  chitanteFactura: (firmaId: KeyPart, facturaId: KeyPart) => ['chitante', firmaId, 'factura', facturaId] as const,
  partners: (...args: [firmaId?: KeyPart]) => ['partners', ...args] as const,
  /** One page of a company's clients list; under the company's clients key. */
  partnersPage: (firmaId: KeyPart, query: object, page: number) => ['partners', firmaId, 'page', query, page] as const,
  /** The first clients found by a suggestion list's text; under the company's clients key. */
  partnerSuggestions: (firmaId: KeyPart, search: string, limit: number) =>
    ['partners', firmaId, 'suggest', search, limit] as const,
  articole: (...args: [firmaId?: KeyPart]) => ['articole', ...args] as const,
  /** One page of a company's articles list; under the company's articles key. */
  articolePage: (firmaId: KeyPart, query: object, page: number) => ['articole', firmaId, 'page', query, page] as const,
  /** The first articles found by a suggestion list's text; under the company's articles key. */
  articleSuggestions: (firmaId: KeyPart, search: string, limit: number) =>
    ['articole', firmaId, 'suggest', search, limit] as const,
  unitatiMasura: () => ['unitatiMasura'] as const,
  // The stored messages depend on the company's environment (TEST or PROD): their key ends with it, so a switch
  // reads them afresh instead of showing the other environment's answer.
  anafMessages: (...args: [firmaId?: KeyPart, mode?: KeyPart]) => ['anafMessages', ...args] as const,
  /** One page of a company's stored messages of one kind, per environment; under the messages key. */
  anafMessagesPage: (firmaId: KeyPart, mode: KeyPart, query: object, page: number) =>
    ['anafMessages', firmaId, mode, 'page', query, page] as const,
  /** One stored message with its error report whole; under the messages key. */
  anafMessageWhole: (firmaId: KeyPart, mode: KeyPart, id: number) =>
    ['anafMessages', firmaId, mode, 'whole', id] as const,
  coteTva: (...args: [firmaId?: KeyPart]) => ['cote_tva', ...args] as const,
  proforme: (...args: [firmaId?: KeyPart]) => ['proforme', ...args] as const,
  /** One page of a company's proformas list; under the company's proformas key. */
  proformePage: (firmaId: KeyPart, query: object, page: number) => ['proforme', firmaId, 'page', query, page] as const,
  proforma: (...args: [id?: KeyPart]) => ['proforma', ...args] as const,
  seriiProforme: (...args: [firmaId?: KeyPart]) => ['serii_proforme', ...args] as const,
} as const;

/** The environment part of a key: that of the active company when it is the one asked for, else unknown. */
export function modeOf(firmaId: KeyPart, active: { id: number; mod_test: boolean } | null | undefined): KeyPart {
  if (!active || active.id !== firmaId) return undefined;
  return active.mod_test ? 'test' : 'prod';
}

/** A key element counts as set when it is a non-zero number or a non-empty text; reads wait until theirs are set. */
export function isSet(part: KeyPart): boolean {
  return typeof part === 'number' ? part !== 0 && !Number.isNaN(part) : typeof part === 'string' && part !== '';
}
