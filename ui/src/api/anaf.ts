import { invokeCommand } from './invoke';
import type {
  AnafMessage,
  DashboardStats,
  DownloadResponse,
  MessageListQuery,
  MessagePage,
  StatusResponse,
  SubmissionDeadline,
  UploadResponse,
  ValidationResult,
} from './types';

/**
 * The dashboard's counters; with `termenDepunere` true only the two figures of the submission-deadline banner,
 * counted by the core, so that no screen loads every invoice to show them.
 */
function getDashboardStats(firmaId: number): Promise<DashboardStats>;
function getDashboardStats(firmaId: number, termenDepunere: true): Promise<SubmissionDeadline>;
function getDashboardStats(firmaId: number, termenDepunere?: boolean) {
  return invokeCommand<DashboardStats | SubmissionDeadline>('get_dashboard_stats', { firmaId, termenDepunere });
}

/** Without a query every stored message of the company's environment, newest first; with one, a page of one kind. */
function getSavedMessages(firmaId: number): Promise<AnafMessage[]>;
function getSavedMessages(firmaId: number, query: MessageListQuery): Promise<MessagePage>;
function getSavedMessages(firmaId: number, query?: MessageListQuery) {
  return invokeCommand<AnafMessage[] | MessagePage>('get_saved_messages', { firmaId, query });
}

export const anafApi = {
  validateXml: (xmlPath: string, firmaId?: number | null) =>
    invokeCommand<ValidationResult>('validate_xml', { xmlPath, firmaId }),
  /**
   * `modTest`: the mode the screen showed when the user pressed the button; `confirmaRetrimitere`: the user chose to
   * send again an invoice whose earlier upload got no answer.
   */
  uploadXml: (invoiceId: number, modTest?: boolean | null, confirmaRetrimitere?: boolean | null) =>
    invokeCommand<UploadResponse>('upload_xml', { invoiceId, modTest, confirmaRetrimitere }),
  checkStatus: (indexIncarcare: string, firmaId: number) =>
    invokeCommand<StatusResponse>('check_status', { indexIncarcare, firmaId }),
  fetchMessages: (firmaId: number, zile: number) => invokeCommand<AnafMessage[]>('fetch_messages', { firmaId, zile }),
  fetchMessagesPaginated: (firmaId: number, startDate: string, endDate: string, tip: string) =>
    invokeCommand<AnafMessage[]>('fetch_messages_paginated', { firmaId, startDate, endDate, tip }),
  getSavedMessages,
  downloadInvoice: (id: number) => invokeCommand<DownloadResponse>('download_invoice', { id }),
  downloadError: (id: number) => invokeCommand<DownloadResponse>('download_error', { id }),
  generatePdf: (id: number) => invokeCommand<DownloadResponse>('generate_pdf', { id }),
  /** Resolves with the file in standard Base64. */
  readPdfBase64: (pdfPath: string) => invokeCommand<string>('read_pdf_base64', { pdfPath }),
  /** Resolves with a complete HTML page. */
  getInvoiceHtml: (xmlPath: string) => invokeCommand<string>('get_invoice_html', { xmlPath }),
  getInvoiceMessages: (indexIncarcare: string, firmaId: number) =>
    invokeCommand<AnafMessage[]>('get_invoice_messages', { indexIncarcare, firmaId }),
  getDashboardStats,
  deleteMessage: (id: number) => invokeCommand<boolean>('delete_anaf_message', { id }),
} as const;
