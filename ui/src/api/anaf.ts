import { invokeCommand } from './invoke';
import type {
  AnafMessage,
  DashboardStats,
  DownloadResponse,
  StatusResponse,
  UploadResponse,
  ValidationResult,
} from './types';

export const anafApi = {
  validateXml: (xmlPath: string, firmaId?: number | null) =>
    invokeCommand<ValidationResult>('validate_xml', { xmlPath, firmaId }),
  uploadXml: (invoiceId: number) => invokeCommand<UploadResponse>('upload_xml', { invoiceId }),
  checkStatus: (indexIncarcare: string, firmaId: number) =>
    invokeCommand<StatusResponse>('check_status', { indexIncarcare, firmaId }),
  fetchMessages: (firmaId: number, zile: number) => invokeCommand<AnafMessage[]>('fetch_messages', { firmaId, zile }),
  fetchMessagesPaginated: (firmaId: number, startDate: string, endDate: string, tip: string) =>
    invokeCommand<AnafMessage[]>('fetch_messages_paginated', { firmaId, startDate, endDate, tip }),
  getSavedMessages: (firmaId: number) => invokeCommand<AnafMessage[]>('get_saved_messages', { firmaId }),
  downloadInvoice: (id: number) => invokeCommand<DownloadResponse>('download_invoice', { id }),
  downloadError: (id: number) => invokeCommand<DownloadResponse>('download_error', { id }),
  generatePdf: (id: number) => invokeCommand<DownloadResponse>('generate_pdf', { id }),
  /** Resolves with the file in standard Base64. */
  readPdfBase64: (pdfPath: string) => invokeCommand<string>('read_pdf_base64', { pdfPath }),
  /** Resolves with a complete HTML page. */
  getInvoiceHtml: (xmlPath: string) => invokeCommand<string>('get_invoice_html', { xmlPath }),
  getInvoiceMessages: (indexIncarcare: string, firmaId: number) =>
    invokeCommand<AnafMessage[]>('get_invoice_messages', { indexIncarcare, firmaId }),
  getDashboardStats: (firmaId: number) => invokeCommand<DashboardStats>('get_dashboard_stats', { firmaId }),
  deleteMessage: (id: number) => invokeCommand<boolean>('delete_anaf_message', { id }),
} as const;
