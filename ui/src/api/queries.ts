import { skipToken, useQuery } from '@tanstack/react-query';
import { useAppStore } from '../shell/store';
import { anafApi } from './anaf';
import { authApi } from './auth';
import { chitantaApi } from './chitanta';
import { companyApi } from './company';
import { cotaTvaApi } from './cotaTva';
import { invoiceApi } from './invoice';
import { partnerApi } from './partner';
import { proformaApi } from './proforma';
import { articolApi } from './articol';
import { unitateMasuraApi } from './unitateMasura';
import { isSet, queryKeys, type KeyPart } from './queryKeys';

// The cached reads. Each key is served by one command; a per-company or per-document read waits until its key
// elements are set, so without an active company only the companies, the active company and the units are read.
// The `as number` / `as string` casts below are safe: `enabled` keeps the function from running until the value is set.

type Id = number | null | undefined;

export function useCompanies() {
  return useQuery({ queryKey: queryKeys.companies(), queryFn: () => companyApi.list() });
}

/** Every answer, whatever caused the fetch, replaces the store's active company and so closes the PIN gate again. */
export function useActiveCompany() {
  return useQuery({
    queryKey: queryKeys.activeCompany(),
    queryFn: async () => {
      const company = await companyApi.getActive();
      useAppStore.getState().setActiveCompany(company);
      return company;
    },
  });
}

/**
 * Whether the core has said which company is active (or the read has failed): follows the layout's read without
 * starting one, since every read of it locks the PIN gate again.
 */
export function useActiveCompanyKnown(): boolean {
  return !useQuery({ queryKey: queryKeys.activeCompany(), queryFn: skipToken }).isPending;
}

export function useHasPin(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.hasPin(firmaId),
    queryFn: () => companyApi.hasPin(firmaId as number),
    enabled: isSet(firmaId),
  });
}

/** A failed read counts as not authorized at once: it is not tried again. */
export function useTokenStatus(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.tokenStatus(firmaId),
    queryFn: () => authApi.getTokenStatus(firmaId as number),
    enabled: isSet(firmaId),
    retry: false,
  });
}

export function useInvoices(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.invoices(firmaId),
    queryFn: () => invoiceApi.list(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useInvoice(id: Id) {
  return useQuery({ queryKey: queryKeys.invoice(id), queryFn: () => invoiceApi.get(id as number), enabled: isSet(id) });
}

export function useInvoiceSeries(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.seriiFacturi(firmaId),
    queryFn: () => invoiceApi.listSerii(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useInvoiceMessages(indexIncarcare: KeyPart, firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.invoiceMessages(indexIncarcare, firmaId),
    queryFn: () => anafApi.getInvoiceMessages(indexIncarcare as string, firmaId as number),
    enabled: isSet(indexIncarcare) && isSet(firmaId),
  });
}

export function useChitante(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.chitante(firmaId),
    queryFn: () => chitantaApi.list(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useChitanta(id: Id) {
  return useQuery({
    queryKey: queryKeys.chitanta(id),
    queryFn: () => chitantaApi.get(id as number),
    enabled: isSet(id),
  });
}

export function useFacturiNeplatite(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.facturiNeplatite(firmaId),
    queryFn: () => chitantaApi.getFacturiNeplatite(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useIncasariFactura(chitantaId: Id) {
  return useQuery({
    queryKey: queryKeys.incasariFactura(chitantaId),
    queryFn: () => chitantaApi.getIncasariFactura(chitantaId as number),
    enabled: isSet(chitantaId),
  });
}

export function useReceiptSeries(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.seriiChitante(firmaId),
    queryFn: () => chitantaApi.listSerii(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function usePartners(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.partners(firmaId),
    queryFn: () => partnerApi.list(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useArticole(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.articole(firmaId),
    queryFn: () => articolApi.list(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useUnitatiMasura() {
  return useQuery({ queryKey: queryKeys.unitatiMasura(), queryFn: () => unitateMasuraApi.list() });
}

export function useAnafMessages(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.anafMessages(firmaId),
    queryFn: () => anafApi.getSavedMessages(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useCoteTva(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.coteTva(firmaId),
    queryFn: () => cotaTvaApi.list(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useProforme(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.proforme(firmaId),
    queryFn: () => proformaApi.list(firmaId as number),
    enabled: isSet(firmaId),
  });
}

export function useProforma(id: Id) {
  return useQuery({
    queryKey: queryKeys.proforma(id),
    queryFn: () => proformaApi.get(id as number),
    enabled: isSet(id),
  });
}

export function useProformaSeries(firmaId: Id) {
  return useQuery({
    queryKey: queryKeys.seriiProforme(firmaId),
    queryFn: () => proformaApi.listSerii(firmaId as number),
    enabled: isSet(firmaId),
  });
}
