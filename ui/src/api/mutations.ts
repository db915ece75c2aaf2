import { useMutation, useQueryClient, type QueryClient, type QueryKey } from '@tanstack/react-query';
import { useAppStore } from '../shell/store';
import { anafApi } from './anaf';
import { articolApi } from './articol';
import { authApi } from './auth';
import { chitantaApi } from './chitanta';
import { companyApi } from './company';
import { cotaTvaApi } from './cotaTva';
import { invoiceApi } from './invoice';
import { partnerApi } from './partner';
import { proformaApi } from './proforma';
import { queryKeys } from './queryKeys';
import type {
  CreateArticol,
  CreateChitanta,
  CreateCompany,
  CreateCotaTva,
  CreateInvoice,
  CreatePartner,
  CreateProforma,
  CreateUnitateMasura,
  UpdateArticol,
  UpdateChitanta,
  UpdateCompany,
  UpdateCotaTva,
  UpdateInvoice,
  UpdatePartner,
  UpdateProforma,
  UpdateUnitateMasura,
  UploadRequest,
} from './types';
import { unitateMasuraApi } from './unitateMasura';

// The change operations. The core never pushes anything, so after a change succeeds it marks exactly the cached
// keys it affects (a key marks every key that begins with it); screens using them fetch again at once. A failed
// change marks nothing. Each hook gives `mutateAsync` (the result, for screens that report it), `mutate` and
// `isPending`.

function markStale(queryClient: QueryClient, keys: readonly QueryKey[]): Promise<void> {
  return Promise.all(keys.map((queryKey) => queryClient.invalidateQueries({ queryKey }))).then(() => undefined);
}

interface ChangeOptions<TVars, TResult> {
  /** Keys to mark once the command has answered. */
  marks: (vars: TVars, result: TResult) => readonly QueryKey[];
  /** Runs before the marking, with the command's answer. */
  first?: (result: TResult) => void;
  /** Resolve the change only after the marked keys in use have been fetched again. */
  awaitRefetch?: boolean;
}

function useChange<TVars, TResult>(run: (vars: TVars) => Promise<TResult>, options: ChangeOptions<TVars, TResult>) {
  const queryClient = useQueryClient();
  return useMutation<TResult, string, TVars>({
    mutationFn: run,
    onSuccess: (result, vars) => {
      options.first?.(result);
      // invalidateQueries marks synchronously; only the refetch it starts is asynchronous.
      const refetched = markStale(queryClient, options.marks(vars, result));
      return options.awaitRefetch ? refetched : undefined;
    },
  });
}

// ---- companies --------------------------------------------------------------------------------------------------

export const useCreateCompany = () =>
  useChange((data: CreateCompany) => companyApi.create(data), { marks: () => [queryKeys.companies()] });

export const useUpdateCompany = () =>
  useChange((v: { id: number; data: UpdateCompany }) => companyApi.update(v.id, v.data), {
    marks: () => [queryKeys.companies(), queryKeys.activeCompany()],
  });

export const useDeleteCompany = () =>
  useChange((id: number) => companyApi.delete(id), {
    marks: () => [queryKeys.companies(), queryKeys.activeCompany()],
  });

/** A PIN sets or changes the lock, null removes it; ["hasPin", firmaId] is refetched so the gate follows at once. */
export const useSetPin = () =>
  useChange((v: { firmaId: number; pin: string | null }) => companyApi.setPin(v.firmaId, v.pin), {
    marks: (v) => [queryKeys.companies(), queryKeys.activeCompany(), queryKeys.hasPin(v.firmaId)],
  });

export const useSelectCompany = () =>
  useChange((id: number) => companyApi.select(id), {
    first: (company) => useAppStore.getState().setActiveCompany(company),
    marks: () => [queryKeys.companies(), queryKeys.activeCompany(), queryKeys.invoices(), queryKeys.partners()],
  });

export const useToggleTestMode = () =>
  useChange((firmaId: number) => companyApi.toggleTestMode(firmaId), {
    first: (company) => useAppStore.getState().setActiveCompany(company),
    // What was submitted, and which messages are stored, differ between the environments.
    marks: () => [
      queryKeys.companies(),
      queryKeys.activeCompany(),
      queryKeys.invoices(),
      queryKeys.invoice(),
      queryKeys.anafMessages(),
      queryKeys.invoiceMessages(),
    ],
  });

// ---- authorization -----------------------------------------------------------------------------------------------

// A change of a company's tokens marks its token status, which the header's authorization badge shows.
const tokenMarks = (v: { firmaId: number }) => [queryKeys.tokenStatus(v.firmaId)];

/** A token stored, renewed or revoked is no longer the one the tax authority refused. */
const tokenChanged = (v: { firmaId: number }, answer: unknown) => {
  if ((answer as { success?: unknown } | null)?.success !== false)
    useAppStore.getState().setTokenRefused(v.firmaId, false);
  return tokenMarks(v);
};

export const useExchangeToken = () =>
  useChange((v: { code: string; firmaId: number }) => authApi.exchangeToken(v.code, v.firmaId), {
    marks: tokenChanged,
  });

export const useSaveToken = () =>
  useChange(
    (v: { firmaId: number; accessToken: string; refreshToken?: string | null; expiresIn?: number | null }) =>
      authApi.saveToken(v.firmaId, v.accessToken, v.refreshToken, v.expiresIn),
    { marks: tokenChanged },
  );

/** Only the check that brings the tokens marks anything: the waiting ones change nothing. */
export const usePollToken = () =>
  useChange(
    (v: { firmaId: number; sessionToken: string | null | undefined }) => authApi.pollToken(v.firmaId, v.sessionToken),
    { marks: (v, answer) => (answer.success ? tokenChanged(v, answer) : []) },
  );

export const useRefreshAuthToken = () =>
  useChange((firmaId: number) => authApi.refreshToken(firmaId), {
    marks: (firmaId, answer) => tokenChanged({ firmaId }, answer),
  });

export const useRevokeToken = () =>
  useChange((firmaId: number) => authApi.revokeToken(firmaId), {
    marks: (firmaId, answer) => tokenChanged({ firmaId }, answer),
  });

// ---- invoices and their series ----------------------------------------------------------------------------------

// An invoice's change marks the invoice lists and the open invoices, so a detail screen shows a cancellation, a
// storno, an upload or a status check without being left; the changes that take an invoice in or out of the unpaid
// ones (creation, cancellation, storno, deletion, new lines) mark the unpaid lists too, so no receipt is offered
// for an invoice that no longer owes anything.

/** Marks only this company's invoice and unpaid lists, but the invoice series of every company. */
export const useCreateInvoice = () =>
  useChange((data: CreateInvoice) => invoiceApi.create(data), {
    marks: (data) => [
      queryKeys.invoices(data.firma_id),
      queryKeys.seriiFacturi(),
      queryKeys.facturiNeplatite(data.firma_id),
    ],
  });

export const useUpdateInvoice = () =>
  useChange((v: { id: number; data: UpdateInvoice }) => invoiceApi.update(v.id, v.data), {
    marks: () => [queryKeys.invoices(), queryKeys.invoice(), queryKeys.facturiNeplatite()],
  });

export const useGenerateXml = () =>
  useChange((id: number) => invoiceApi.generateXml(id), { marks: () => [queryKeys.invoices(), queryKeys.invoice()] });

/** Imported invoices join the company's list and move its series' next numbers. */
export const useImportCsv = () =>
  useChange((v: { filePath: string; firmaId: number }) => invoiceApi.importCsv(v.filePath, v.firmaId), {
    marks: (v) => [
      queryKeys.invoices(v.firmaId),
      queryKeys.seriiFacturi(v.firmaId),
      queryKeys.facturiNeplatite(v.firmaId),
    ],
  });

export const useImportXml = () =>
  useChange((v: { filePath: string; firmaId: number }) => invoiceApi.importXml(v.filePath, v.firmaId), {
    marks: (v) => [
      queryKeys.invoices(v.firmaId),
      queryKeys.seriiFacturi(v.firmaId),
      queryKeys.facturiNeplatite(v.firmaId),
    ],
  });

export const useDeleteInvoice = () =>
  useChange((id: number) => invoiceApi.delete(id), {
    marks: () => [queryKeys.invoices(), queryKeys.invoice(), queryKeys.facturiNeplatite()],
  });

export const useCancelInvoice = () =>
  useChange((v: { id: number; motiv: string }) => invoiceApi.anulare(v.id, v.motiv), {
    marks: () => [queryKeys.invoices(), queryKeys.invoice(), queryKeys.facturiNeplatite()],
  });

export const useStornoInvoice = () =>
  useChange((id: number) => invoiceApi.stornare(id), {
    marks: () => [queryKeys.invoices(), queryKeys.invoice(), queryKeys.facturiNeplatite()],
  });

export const useCreateInvoiceSeries = () =>
  useChange(
    (v: { firmaId: number; serie: string; numarStart?: number | null }) =>
      invoiceApi.createSerie(v.firmaId, v.serie, v.numarStart),
    { marks: () => [queryKeys.seriiFacturi()] },
  );

export const useDeleteInvoiceSeries = () =>
  useChange((id: number) => invoiceApi.deleteSerie(id), { marks: () => [queryKeys.seriiFacturi()] });

export const useSetDefaultInvoiceSeries = () =>
  useChange((v: { firmaId: number; serieId: number }) => invoiceApi.setSerieImplicita(v.firmaId, v.serieId), {
    marks: () => [queryKeys.seriiFacturi()],
  });

// ---- tax authority ----------------------------------------------------------------------------------------------

/** Upload and status check change the invoice's submission state: its lists and its own key follow. */
export const useUploadXml = () => {
  const queryClient = useQueryClient();
  const marks = () => [queryKeys.invoices(), queryKeys.invoice()];
  return useChange(
    async (v: UploadRequest) => {
      try {
        return await anafApi.uploadXml(v.invoiceId, v.modTest, v.confirmaRetrimitere);
      } catch (e) {
        // A failed upload may still have changed the invoice: one that left without an answer is marked so.
        void markStale(queryClient, marks());
        throw e;
      }
    },
    { marks },
  );
};

export const useCheckStatus = () =>
  useChange((v: { indexIncarcare: string; firmaId: number }) => anafApi.checkStatus(v.indexIncarcare, v.firmaId), {
    marks: () => [queryKeys.invoices(), queryKeys.invoice()],
  });

/** Takes the XML path alone: the company is never sent, and the core reads it as absent. */
export const useValidateXml = () => useChange((xmlPath: string) => anafApi.validateXml(xmlPath), { marks: () => [] });

export const useFetchMessages = () =>
  useChange((v: { firmaId: number; zile: number }) => anafApi.fetchMessages(v.firmaId, v.zile), {
    marks: () => [queryKeys.anafMessages(), queryKeys.invoices()],
  });

export const useDownloadError = () =>
  useChange((id: number) => anafApi.downloadError(id), { marks: () => [queryKeys.anafMessages()] });

/** The errors screen's delete: marks the saved messages of the active company only. */
export const useDeleteAnafMessage = () =>
  useChange((id: number) => anafApi.deleteMessage(id), {
    marks: () => [queryKeys.anafMessages(useAppStore.getState().activeCompany?.id)],
  });

// ---- receipts and their series ----------------------------------------------------------------------------------

/** The invoices a new receipt names: the one it is issued for and those it is allocated to, each once. */
function invoicesNamedBy(data: CreateChitanta): number[] {
  const ids = [data.factura_id, ...(data.alocari ?? []).map((a) => a.factura_id)];
  return [...new Set(ids.filter((id): id is number => typeof id === 'number' && id !== 0))];
}

// A receipt's change moves the paid amount of the invoices it names: their lists, their detail screens (paid state,
// "Emite chitanță") and the unpaid lists are marked with the receipts, or a second receipt would be invited. Only a
// new receipt says which invoices it names; the other changes mark every open invoice.

export const useCreateChitanta = () =>
  useChange((data: CreateChitanta) => chitantaApi.create(data), {
    marks: (data) => [
      queryKeys.chitante(data.firma_id),
      queryKeys.facturiNeplatite(data.firma_id),
      queryKeys.seriiChitante(data.firma_id),
      queryKeys.invoices(data.firma_id),
      ...invoicesNamedBy(data).map((id) => queryKeys.invoice(id)),
    ],
  });

const afterReceiptChange = () => [
  queryKeys.chitante(),
  queryKeys.chitanta(),
  queryKeys.facturiNeplatite(),
  queryKeys.invoices(),
  queryKeys.invoice(),
];

export const useUpdateChitanta = () =>
  useChange((v: { id: number; data: UpdateChitanta }) => chitantaApi.update(v.id, v.data), {
    marks: (v) => [...afterReceiptChange(), queryKeys.incasariFactura(v.id)],
  });

export const useAnuleazaChitanta = () =>
  useChange((v: { id: number; motiv: string }) => chitantaApi.anuleaza(v.id, v.motiv), { marks: afterReceiptChange });

export const useReactiveazaChitanta = () =>
  useChange((id: number) => chitantaApi.reactiveaza(id), { marks: afterReceiptChange });

export const useDeleteChitanta = () =>
  useChange((id: number) => chitantaApi.delete(id), {
    marks: () => afterReceiptChange().filter((key) => key[0] !== 'chitanta'),
  });

export const useCreateReceiptSeries = () =>
  useChange(
    (v: { firmaId: number; serie: string; numarStart?: number | null }) =>
      chitantaApi.createSerie(v.firmaId, v.serie, v.numarStart),
    { marks: () => [queryKeys.seriiChitante()] },
  );

export const useDeleteReceiptSeries = () =>
  useChange((id: number) => chitantaApi.deleteSerie(id), { marks: () => [queryKeys.seriiChitante()] });

export const useSetDefaultReceiptSeries = () =>
  useChange((v: { firmaId: number; serieId: number }) => chitantaApi.setSerieImplicita(v.firmaId, v.serieId), {
    marks: () => [queryKeys.seriiChitante()],
  });

// ---- partners and nomenclatures ---------------------------------------------------------------------------------

export const useCreatePartner = () =>
  useChange((data: CreatePartner) => partnerApi.create(data), { marks: (data) => [queryKeys.partners(data.firma_id)] });

export const useUpdatePartner = () =>
  useChange((v: { id: number; data: UpdatePartner }) => partnerApi.update(v.id, v.data), {
    marks: () => [queryKeys.partners()],
  });

export const useDeletePartner = () =>
  useChange((id: number) => partnerApi.delete(id), { marks: () => [queryKeys.partners()] });

export const useCreateArticol = () =>
  useChange((data: CreateArticol) => articolApi.create(data), { marks: (data) => [queryKeys.articole(data.firma_id)] });

export const useUpdateArticol = () =>
  useChange((v: { id: number; data: UpdateArticol }) => articolApi.update(v.id, v.data), {
    marks: () => [queryKeys.articole()],
  });

export const useDeleteArticol = () =>
  useChange((id: number) => articolApi.delete(id), { marks: () => [queryKeys.articole()] });

// The unit changes alone resolve after the shared unit list has been fetched again, so the editor that added a unit
// can pick it from the list straight away.
export const useCreateUnitateMasura = () =>
  useChange((data: CreateUnitateMasura) => unitateMasuraApi.create(data), {
    marks: () => [queryKeys.unitatiMasura()],
    awaitRefetch: true,
  });

export const useUpdateUnitateMasura = () =>
  useChange((v: { id: number; data: UpdateUnitateMasura }) => unitateMasuraApi.update(v.id, v.data), {
    marks: () => [queryKeys.unitatiMasura()],
    awaitRefetch: true,
  });

export const useDeleteUnitateMasura = () =>
  useChange((id: number) => unitateMasuraApi.delete(id), {
    marks: () => [queryKeys.unitatiMasura()],
    awaitRefetch: true,
  });

export const useCreateCotaTva = () =>
  useChange((data: CreateCotaTva) => cotaTvaApi.create(data), { marks: (data) => [queryKeys.coteTva(data.firma_id)] });

export const useUpdateCotaTva = () =>
  useChange((v: { id: number; data: UpdateCotaTva }) => cotaTvaApi.update(v.id, v.data), {
    marks: () => [queryKeys.coteTva()],
  });

export const useDeleteCotaTva = () =>
  useChange((id: number) => cotaTvaApi.delete(id), { marks: () => [queryKeys.coteTva()] });

// ---- proformas and their series ---------------------------------------------------------------------------------

export const useCreateProforma = () =>
  useChange((data: CreateProforma) => proformaApi.create(data), {
    marks: (data) => [queryKeys.proforme(data.firma_id), queryKeys.seriiProforme()],
  });

export const useUpdateProforma = () =>
  useChange((v: { id: number; data: UpdateProforma }) => proformaApi.update(v.id, v.data), {
    marks: () => [queryKeys.proforme(), queryKeys.proforma()],
  });

export const useDeleteProforma = () =>
  useChange((id: number) => proformaApi.delete(id), { marks: () => [queryKeys.proforme()] });

export const useCreateFacturaDinProforma = () =>
  useChange(
    (v: { proformaId: number; seriaFactura: string; numarFactura: number }) =>
      proformaApi.createFactura(v.proformaId, v.seriaFactura, v.numarFactura),
    // The invoice series too: their next number follows the highest number used, which the new invoice may raise.
    { marks: () => [queryKeys.proforme(), queryKeys.proforma(), queryKeys.invoices(), queryKeys.seriiFacturi()] },
  );

export const useCreateProformaSeries = () =>
  useChange(
    (v: { firmaId: number; serie: string; numarStart?: number | null }) =>
      proformaApi.createSerie(v.firmaId, v.serie, v.numarStart),
    { marks: () => [queryKeys.seriiProforme()] },
  );

export const useDeleteProformaSeries = () =>
  useChange((id: number) => proformaApi.deleteSerie(id), { marks: () => [queryKeys.seriiProforme()] });

export const useSetDefaultProformaSeries = () =>
  useChange((v: { firmaId: number; serieId: number }) => proformaApi.setSerieImplicita(v.firmaId, v.serieId), {
    marks: () => [queryKeys.seriiProforme()],
  });
