import { Fragment, useEffect, useRef, useState } from 'react';
import { errorText } from '../../api/invoke';
import { numberUsedSentence, refusalText } from '../../lib/refusals';
import {
  useCreateFacturaDinProforma,
  useCreateProforma,
  useDeleteProforma,
  useUpdateProforma,
} from '../../api/mutations';
import { proformaApi } from '../../api/proforma';
import {
  findPartner,
  useProformaPages,
  useInvoiceSeries,
  useProformaSeries,
  useUnitatiMasura,
} from '../../api/queries';
import type { Proforma } from '../../api/types';
import { PdfPreviewModal, usePdfPreview } from '../../pdf/PdfPreview';
import { issuerOf } from '../../pdf/issuer';
import { buildProformaPdf, saveProformaPdf } from '../../pdf/proformaPdf';
import { confirmAction } from '../../lib/confirm';
import { formatDateRo } from '../../lib/dates';
import { formatMoney } from '../../lib/money';
import { LIST_BOX_STYLE, PagedBody } from '../../lib/VirtualBody';
import { usePagedRows } from '../../lib/virtualRows';
import { useAppStore } from '../../shell/store';
import { ConversionPanel } from './ConversionPanel';
import { Notice, dangerSmallButton, primaryButton, smallButton, type NoticeState } from './parts';
import { ProformaForm } from './ProformaForm';
import {
  canConvertProforma,
  checkConversion,
  checkProformaForm,
  emptyProformaForm,
  formFromProforma,
  linesToSend,
  openConversion,
  proformaLabel,
  proformaStatus,
  proposeNumber,
  readPositiveNumber,
  type ConversionChoice,
} from './proformaRules';
import { NoActiveCompany } from '../../shell/NoActiveCompany';
import { listCount } from '../../lib/plural';

export function ProformasPage() {
  const company = useAppStore((s) => s.activeCompany);
  const firmaId = company?.id;
  const series = useProformaSeries(firmaId);
  const invoiceSeries = useInvoiceSeries(firmaId);
  const units = useUnitatiMasura();
  const createProforma = useCreateProforma();
  const updateProforma = useUpdateProforma();
  const deleteProforma = useDeleteProforma();
  const convert = useCreateFacturaDinProforma();
  const preview = usePdfPreview();

  const [formOpen, setFormOpen] = useState(false);
  const [editingId, setEditingId] = useState<number | null>(null);
  const [form, setForm] = useState(() => emptyProformaForm());
  const [search, setSearch] = useState('');
  const [notice, setNotice] = useState<NoticeState | null>(null);
  const [panelId, setPanelId] = useState<number | null>(null);
  const [choice, setChoice] = useState<ConversionChoice>({ serieId: null, numar: '' });
  const [pdfBusyId, setPdfBusyId] = useState<number | null>(null);

  // A form or a conversion panel of the company left does not stay open over another company's proformas.
  useEffect(() => {
    setFormOpen(false);
    setEditingId(null);
    setPanelId(null);
    // What was said of the company left is not said of this one.
    setNotice(null);
  }, [firmaId]);

  // A refresh of the series list proposes the chosen series' next number again, for a new proforma only.
  const seriesList = series.data;
  useEffect(() => {
    if (!formOpen || editingId !== null || !seriesList) return;
    setForm((f) => {
      const chosen = seriesList.find((s) => s.id === f.serieId);
      return chosen ? { ...f, numar: String(proposeNumber(chosen)) } : f;
    });
  }, [seriesList, formOpen, editingId]);

  // The invoice series may arrive after the panel opened: preselect then, unless the user chose already.
  const invoiceSeriesList = invoiceSeries.data;
  useEffect(() => {
    if (panelId === null || !invoiceSeriesList) return;
    setChoice((c) => (c.serieId === null && c.numar === '' ? openConversion(invoiceSeriesList) : c));
  }, [invoiceSeriesList, panelId]);

  // The core searches the years of proformas; the screen asks only for the rows in its box.
  const box = useRef<HTMLDivElement>(null);
  const {
    view,
    pages: proformas,
    matching,
  } = usePagedRows(box, { estimate: 41, resetKey: search }, (start, end) =>
    useProformaPages(firmaId, { search }, start, end),
  );
  const countAll = proformas.countAll ?? 0;

  if (!company) {
    return (
      <section data-screen="ProformasPage" className="py-16 text-center text-gray-600">
        <NoActiveCompany>Selectează o firmă din header pentru a începe.</NoActiveCompany>
      </section>
    );
  }

  const vatPayer = company.tip_tva !== 'fara_tva';
  const error = (text: string) => setNotice({ kind: 'error', text });
  const info = (text: string) => setNotice({ kind: 'info', text });

  const closeForm = () => {
    setForm(emptyProformaForm());
    setEditingId(null);
    setFormOpen(false);
  };

  const onNew = () => {
    setForm(emptyProformaForm());
    setEditingId(null);
    setFormOpen(true);
    setNotice(null);
  };

  const onExit = () => {
    closeForm();
    setNotice(null);
  };

  const onEdit = async (p: Proforma) => {
    try {
      const loaded = await proformaApi.get(p.id);
      const partnerName = loaded.proforma.partener_id !== null ? (loaded.proforma.partener_denumire ?? '') : '';
      setForm(formFromProforma(loaded.proforma, loaded.lines, series.data ?? [], partnerName));
      setEditingId(p.id);
      setFormOpen(true);
      setPanelId(null);
      setNotice(null);
    } catch (e) {
      error(`Eroare: ${errorText(e)}`);
    }
  };

  const onSave = async () => {
    const problem = checkProformaForm(form, series.data ?? []);
    if (problem !== null) {
      error(problem);
      return;
    }
    const serie = (series.data ?? []).find((s) => s.id === form.serieId)!;
    const common = {
      partener_id: form.partenerId ?? undefined,
      seria: serie.serie,
      numar: readPositiveNumber(form.numar) as number,
      data_emitere: form.dataEmitere,
      data_scadenta: form.dataScadenta === '' ? undefined : form.dataScadenta,
      moneda: form.moneda,
      observatii: form.observatii === '' ? undefined : form.observatii,
      linii: linesToSend(form.lines, vatPayer),
    };
    try {
      // The core may give a higher number than the one typed: the message names the stored one.
      if (editingId !== null) {
        const stored = await updateProforma.mutateAsync({ id: editingId, data: common });
        info(`Proforma ${proformaLabel(stored)} a fost actualizată.`);
      } else {
        const stored = await createProforma.mutateAsync({ firma_id: company.id, ...common });
        info(`Proforma ${proformaLabel(stored)} a fost creată cu succes.`);
      }
      closeForm();
    } catch (e) {
      error(`Eroare: ${refusalText(e, { duplicate: numberUsedSentence('proformă', common.seria, common.numar) })}`);
    }
  };

  const onDelete = async (p: Proforma) => {
    const label = proformaLabel(p);
    const sure = await confirmAction(
      `Ești sigur că vrei să ștergi proforma ${label}? Acțiunea este ireversibilă.`,
      'Confirmare ștergere',
    );
    if (!sure) return;
    try {
      await deleteProforma.mutateAsync(p.id);
      if (editingId === p.id) closeForm();
      info(`Proforma ${label} a fost ștearsă.`);
    } catch (e) {
      error(`Eroare la ștergere: ${errorText(e)}`);
    }
  };

  const togglePanel = (p: Proforma) => {
    if (panelId === p.id) {
      setPanelId(null);
      return;
    }
    setPanelId(p.id);
    setChoice(invoiceSeries.data ? openConversion(invoiceSeries.data) : { serieId: null, numar: '' });
  };

  const onConvert = async (p: Proforma) => {
    const checked = checkConversion(choice, invoiceSeries.data ?? []);
    if ('error' in checked) {
      error(checked.error);
      return;
    }
    const label = proformaLabel(p);
    const sure = await confirmAction(
      `Creezi o factură fiscală din proforma ${label}?`,
      'Confirmare creare factură',
      'info',
    );
    if (!sure) return;
    try {
      await convert.mutateAsync({ proformaId: p.id, seriaFactura: checked.serie.serie, numarFactura: checked.numar });
      info(`Factură fiscală creată din proforma ${label}.`);
      setPanelId(null);
    } catch (e) {
      const duplicate = numberUsedSentence('factură', checked.serie.serie, checked.numar);
      error(`Eroare la creare factură: ${refusalText(e, { duplicate })}`);
    }
  };

  /** The proforma as stored, its customer and its own company, ready for the document. */
  const documentOf = async (p: Proforma) => {
    const loaded = await proformaApi.get(p.id);
    const partnerId = loaded.proforma.partener_id;
    const partner = partnerId === null ? null : await findPartner(loaded.proforma.firma_id, partnerId);
    const issuer = await issuerOf(loaded.proforma.firma_id);
    return { ...loaded, partner, issuer };
  };

  const onPreview = async (p: Proforma) => {
    setPdfBusyId(p.id);
    try {
      const d = await documentOf(p);
      await preview.show(buildProformaPdf(d.proforma, d.lines, d.issuer, d.partner));
    } catch (e) {
      error(`Eroare generare PDF: ${errorText(e)}`);
    } finally {
      setPdfBusyId(null);
    }
  };

  const onDownload = async (p: Proforma) => {
    try {
      const d = await documentOf(p);
      await saveProformaPdf(d.proforma, d.lines, d.issuer, d.partner);
    } catch (e) {
      error(`Eroare descărcare PDF: ${errorText(e)}`);
    }
  };

  return (
    <section data-screen="ProformasPage" className="space-y-4">
      <div className="flex items-start justify-between">
        <div>
          <h1 className="text-2xl font-bold">Facturi proforme</h1>
          <p className="text-sm text-gray-600">{`${company.denumire} — ${listCount(countAll, matching, search !== '', 'proformă', 'proforme')}`}</p>
        </div>
        {!formOpen && (
          <button type="button" onClick={onNew} className={primaryButton}>
            + Proformă nouă
          </button>
        )}
      </div>

      {notice && <Notice notice={notice} onClose={() => setNotice(null)} closeLabel="×" />}

      {formOpen && (
        <ProformaForm
          form={form}
          setForm={setForm}
          editing={editingId !== null}
          vatPayer={vatPayer}
          series={series.data ?? []}
          firmaId={company.id}
          units={units.data ?? []}
          saving={createProforma.isPending || updateProforma.isPending}
          onSave={onSave}
          onExit={onExit}
        />
      )}

      {!formOpen && (
        <input
          type="text"
          aria-label="Caută"
          placeholder="Caută după serie, număr, client..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          className="w-full rounded border border-gray-300 px-3 py-2 text-sm"
        />
      )}

      <div
        ref={box}
        data-testid="proforme-scroll"
        style={LIST_BOX_STYLE}
        className="overflow-auto rounded-lg border border-gray-200 bg-white shadow-sm"
      >
        <table className="w-full text-left text-sm" data-testid="proforme-table">
          <thead className="sticky top-0 z-10 border-b border-gray-200 bg-gray-50 text-xs uppercase text-gray-500">
            <tr>
              <th className="px-3 py-2">Serie/Nr</th>
              <th className="px-3 py-2">Dată</th>
              <th className="px-3 py-2">Client</th>
              <th className="px-3 py-2 text-right">Total</th>
              <th className="px-3 py-2">Status</th>
              <th className="px-3 py-2">Acțiuni</th>
            </tr>
          </thead>
          <tbody>
            {proformas.isLoading ? (
              <tr>
                <td colSpan={6} className="px-3 py-4 text-center text-gray-500">
                  Se încarcă proformele...
                </td>
              </tr>
            ) : countAll === 0 ? (
              <tr>
                <td colSpan={6} className="px-3 py-6 text-center text-gray-500">
                  <p>Nu există facturi proforme.</p>
                  <p className="text-xs">Creează prima proformă folosind butonul de mai sus.</p>
                </td>
              </tr>
            ) : matching === 0 ? (
              <tr>
                <td colSpan={6} className="px-3 py-4 text-center text-gray-500">
                  Nicio proformă găsită pentru căutarea curentă.
                </td>
              </tr>
            ) : (
              <PagedBody
                view={view}
                columns={6}
                rowAt={proformas.rowAt}
                render={(p, _index, measure) => (
                  <Fragment key={p.id}>
                    <tr
                      ref={measure}
                      data-proforma={proformaLabel(p)}
                      className={`border-b border-gray-100 ${editingId === p.id ? 'bg-blue-50' : ''}`}
                    >
                      <td className="px-3 py-2 font-medium">{proformaLabel(p)}</td>
                      <td className="px-3 py-2">{formatDateRo(p.data_emitere)}</td>
                      <td className="px-3 py-2">
                        {p.partener_denumire ?? <span className="italic text-gray-400">Fără client</span>}
                      </td>
                      <td className="px-3 py-2 text-right tabular-nums">{formatMoney(p.total, p.moneda)}</td>
                      <td className="px-3 py-2">
                        {proformaStatus(p) === 'anulata' ? (
                          <span className="rounded-full bg-red-100 px-2 py-0.5 text-xs font-medium text-red-800">
                            Anulată
                          </span>
                        ) : proformaStatus(p) === 'facturata' ? (
                          <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800">
                            Facturată
                          </span>
                        ) : (
                          <span className="rounded-full bg-blue-100 px-2 py-0.5 text-xs font-medium text-blue-800">
                            Activă
                          </span>
                        )}
                      </td>
                      <td className="px-3 py-2">
                        <div className="flex flex-wrap gap-1">
                          <button
                            type="button"
                            disabled={pdfBusyId === p.id}
                            onClick={() => onPreview(p)}
                            className={smallButton}
                          >
                            {pdfBusyId === p.id ? '...' : 'PDF'}
                          </button>
                          <button type="button" onClick={() => onDownload(p)} className={smallButton}>
                            Descarcă
                          </button>
                          <button type="button" onClick={() => onEdit(p)} className={smallButton}>
                            Editare
                          </button>
                          <button type="button" onClick={() => onDelete(p)} className={dangerSmallButton}>
                            Șterge
                          </button>
                          {canConvertProforma(p) && (
                            <button
                              type="button"
                              onClick={() => togglePanel(p)}
                              className={
                                panelId === p.id
                                  ? 'rounded bg-green-600 px-2 py-1 text-xs text-white'
                                  : 'rounded border border-green-600 px-2 py-1 text-xs text-green-700 hover:bg-green-50'
                              }
                            >
                              Creare factură
                            </button>
                          )}
                        </div>
                      </td>
                    </tr>
                    {panelId === p.id && (
                      <tr ref={measure}>
                        <td colSpan={6} className="p-0">
                          <ConversionPanel
                            label={proformaLabel(p)}
                            series={invoiceSeries.data ?? []}
                            choice={choice}
                            onChoice={setChoice}
                            busy={convert.isPending}
                            onCreate={() => onConvert(p)}
                            onClose={() => setPanelId(null)}
                          />
                        </td>
                      </tr>
                    )}
                  </Fragment>
                )}
              />
            )}
          </tbody>
        </table>
      </div>

      {preview.url && <PdfPreviewModal url={preview.url} onClose={preview.close} title="Previzualizare PDF Proforma" />}
    </section>
  );
}
