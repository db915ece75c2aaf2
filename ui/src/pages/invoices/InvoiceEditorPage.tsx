import { useEffect, useRef, useState, type FormEvent, type KeyboardEvent } from 'react';
import { Link, useLocation, useNavigate, useParams } from 'react-router-dom';
import { errorText } from '../../api/invoke';
import { useCreateInvoice, useGenerateXml, useUpdateInvoice, useValidateXml } from '../../api/mutations';
import { useCompanies, useInvoice, useInvoiceSeries, usePartnerSuggestions, useUnitatiMasura } from '../../api/queries';
import { COMPANY_SWITCH_NOTICE, useCompanySwitch } from '../../lib/companySwitch';
import type { Company, Partner } from '../../api/types';
import { DateField } from '../../lib/DateField';
import { todayIso } from '../../lib/dates';
import { useSuggestionKeys } from '../../lib/suggestionKeys';
import { useAppStore } from '../../shell/store';
import {
  clientRefusal,
  createRequest,
  currencyOptions,
  ibanHint,
  lineFromStored,
  namedLines,
  newInvoiceLine,
  numberOf,
  paymentModeOptions,
  preselectedSeries,
  proposedNumber,
  saveCheck,
  updateRequest,
  type EditorHeader,
  type EditorLine,
} from './editorRules';
import { InvoiceLineRow, type LineField } from './InvoiceLineRow';
import { InvoiceTotals } from './InvoiceTotals';
import { NoActiveCompany } from '../../shell/NoActiveCompany';
import { inputClass, primaryButton, secondaryButton, textAreaClass } from '../../lib/controls';
import { hasUnsavedChanges, useUnsavedChanges } from '../../lib/unsavedChanges';
import { useBackgroundNotice } from '../../lib/BackgroundNotice';
import { validationText } from '../../lib/validationText';
import { numberUsedSentence, refusalText } from '../../lib/refusals';

const labelClass = 'mb-1 block text-xs font-medium text-gray-600';
// Edged by a border, not a blurred shadow: a window that paints in software (no GPU) took 150-300 ms of its main
// thread to blur the shadows around the form's two large boxes, at every repaint from the screen's opening on.
const boxClass = 'rounded-lg border border-gray-200 bg-white p-4';

/**
 * Serves "/factura/noua" (a new invoice of the active company) and "/factura/:id/editare". A stored invoice is always
 * edited with its own company's data (VAT state, series, partners), whichever company is active; a new invoice's form
 * starts afresh, with a short notice, when the active company changes.
 */
export function InvoiceEditorPage() {
  const { id } = useParams();
  const active = useAppStore((s) => s.activeCompany);
  const routeId = id === undefined ? null : Number.parseInt(id, 10);
  const stored = useInvoice(routeId);
  const companies = useCompanies();
  const [notice, setNotice] = useState('');
  useCompanySwitch(() => setNotice(routeId === null ? COMPANY_SWITCH_NOTICE : ''));

  if (routeId !== null) {
    const firmaId = stored.data?.invoice.firma_id;
    const own =
      firmaId === undefined
        ? null
        : (companies.data?.find((c) => c.id === firmaId) ?? (active?.id === firmaId ? active : null));
    if (!own) {
      return (
        <section data-screen="InvoiceEditorPage">
          <p className="text-gray-600">
            {stored.isError || companies.isError ? errorText(stored.error ?? companies.error) : 'Se încarcă...'}
          </p>
        </section>
      );
    }
    // A fresh editor for every route: nothing typed for one invoice lingers into another.
    return <InvoiceEditor key={id} routeId={routeId} company={own} />;
  }

  if (!active) {
    return (
      <section data-screen="InvoiceEditorPage">
        <NoActiveCompany>
          <p className="text-gray-600">Selectează o firmă din header.</p>
        </NoActiveCompany>
      </section>
    );
  }
  return (
    <>
      {notice !== '' && (
        <p role="status" className="mb-2 rounded border border-amber-300 bg-amber-50 px-4 py-2 text-sm text-amber-800">
          {notice}
        </p>
      )}
      {/* Keyed by the company: a switch starts a new form instead of carrying the partner and series across. */}
      <InvoiceEditor key={`noua-${active.id}`} routeId={null} company={active} onSubmit={() => setNotice('')} />
    </>
  );
}

/**
 * Enter in a field of the editor (a quantity just typed, a date) would submit the form and so issue a half-made
 * invoice: stored under its number, its XML written. Only the button issues it; Enter in the notes still breaks the
 * line, and a suggestion list has taken its Enter before it gets here.
 */
function holdEnterInFields(event: KeyboardEvent<HTMLFormElement>) {
  if (event.key === 'Enter' && event.target instanceof HTMLInputElement) event.preventDefault();
}

const MAX_PARTNER_CANDIDATES = 15;

/** The client field: the first clients the core finds by the name or CUI typed; the one picked named under it. */
function PartnerPicker({
  firmaId,
  partnerId,
  search,
  onSearch,
  onPick,
}: {
  firmaId: number;
  partnerId: number | null;
  search: string;
  onSearch: (text: string) => void;
  onPick: (partner: Partner) => void;
}) {
  const [open, setOpen] = useState(false);
  const block = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: MouseEvent) => {
      if (!block.current?.contains(event.target as Node | null)) setOpen(false);
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [open]);
  const found = usePartnerSuggestions(firmaId, search, MAX_PARTNER_CANDIDATES, open).data;
  const candidates = open ? (found ?? []) : [];
  // A pick writes the client's name into the field, and typing there drops the pick: the field names the one picked.
  const chosen = partnerId !== null && search !== '' ? { denumire: search } : null;
  const pick = (partner: Partner) => {
    onPick(partner);
    setOpen(false);
  };
  const keys = useSuggestionKeys({ items: candidates, open, setOpen, onPick: pick });
  const shown = candidates.length > 0;

  return (
    <div ref={block} className="relative">
      <label htmlFor="factura-client" className={labelClass}>
        Client
      </label>
      <input
        id="factura-client"
        type="text"
        role="combobox"
        aria-expanded={shown}
        aria-controls={shown ? 'factura-clienti' : undefined}
        aria-activedescendant={shown && keys.active >= 0 ? `factura-client-${keys.active}` : undefined}
        aria-autocomplete="list"
        value={search}
        autoComplete="off"
        placeholder="Caută client după nume sau CUI..."
        className={inputClass}
        onKeyDown={keys.onKeyDown}
        onFocus={() => setOpen(true)}
        onChange={(e) => {
          onSearch(e.target.value);
          setOpen(true);
        }}
      />
      {shown && (
        <ul
          ref={keys.listRef}
          id="factura-clienti"
          role="listbox"
          aria-label="Clienți"
          className="absolute z-40 mt-1 max-h-64 w-full overflow-y-auto rounded border border-gray-200 bg-white shadow-lg"
        >
          {candidates.map((p, index) => (
            <li
              key={p.id}
              id={`factura-client-${index}`}
              role="option"
              aria-selected={index === keys.active}
              className={`flex cursor-pointer justify-between gap-2 px-3 py-1.5 text-sm hover:bg-blue-50 ${
                index === keys.active ? 'bg-blue-100' : p.id === partnerId ? 'bg-blue-50' : ''
              }`}
              onMouseDown={(e) => {
                e.preventDefault();
                pick(p);
              }}
            >
              <span className="truncate">{p.denumire}</span>
              {p.cui ? <span className="text-xs text-gray-500">{p.cui}</span> : null}
            </li>
          ))}
        </ul>
      )}
      {chosen && <p className="mt-1 text-xs text-green-700">Client selectat: {chosen.denumire}</p>}
    </div>
  );
}

function InvoiceEditor({
  routeId,
  company,
  onSubmit,
}: {
  routeId: number | null;
  company: Company;
  /** A save begins: a notice about what came before it no longer belongs beside its outcome. */
  onSubmit?: () => void;
}) {
  const navigate = useNavigate();
  // Where the user is: a save's validation ends in the background and may find the user elsewhere.
  const location = useLocation();
  const place = useRef(location.key);
  place.current = location.key;
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  // A stored invoice stays open with its own company's data across a switch; a new one starts afresh.
  const unsaved = useUnsavedChanges({ companyBound: routeId === null });
  const vatShown = company.tip_tva !== 'fara_tva';

  const series = useInvoiceSeries(company.id);
  const units = useUnitatiMasura();
  const stored = useInvoice(routeId);

  const createInvoice = useCreateInvoice();
  const updateInvoice = useUpdateInvoice();
  const generateXml = useGenerateXml();
  const validateXml = useValidateXml();

  // A new invoice stored by this screen whose XML step failed: from then on the screen edits it, so a second submit
  // updates that invoice instead of creating another one under the next number.
  const [createdId, setCreatedId] = useState<number | null>(null);
  const invoiceId = routeId ?? createdId;
  const isNew = invoiceId === null;

  const [header, setHeader] = useState<EditorHeader>(() => ({
    partener_id: null,
    seria: '',
    numar: 0,
    data_emitere: todayIso(),
    data_scadenta: '',
    moneda: 'RON',
    mod_plata: 'transfer',
    observatii: '',
  }));
  const [selectedSeriesId, setSelectedSeriesId] = useState<number | null>(null);
  const [lines, setLines] = useState<EditorLine[]>(() => [newInvoiceLine()]);
  const [partnerSearch, setPartnerSearch] = useState('');
  const [error, setError] = useState('');
  const [progress, setProgress] = useState('');
  // A save whose validation ended while the user kept typing here: told, and the form stays.
  const [done, setDone] = useState('');
  // What the core holds of the two fields that an emptied field must clear.
  const [storedTexts, setStoredTexts] = useState<{ data_scadenta: string | null; observatii: string | null } | null>(
    null,
  );

  const set = <K extends keyof EditorHeader>(key: K, value: EditorHeader[K]) =>
    setHeader((h) => ({ ...h, [key]: value }));

  // A new invoice asks once for a fresh series list, so that the counters are current even when one is cached.
  const refetchSeries = series.refetch;
  useEffect(() => {
    if (routeId === null) void refetchSeries();
  }, [routeId, refetchSeries]);

  // Every delivery of the series list sets the series and proposes its next number, for a new invoice only.
  const selectedRef = useRef(selectedSeriesId);
  selectedRef.current = selectedSeriesId;
  useEffect(() => {
    if (!isNew || !series.data) return;
    const chosen = preselectedSeries(series.data, selectedRef.current);
    if (!chosen) return;
    setSelectedSeriesId(chosen.id);
    setHeader((h) => ({ ...h, seria: chosen.serie, numar: proposedNumber(chosen) }));
  }, [isNew, series.data, series.dataUpdatedAt]);

  // Editing: the form is filled once, when the invoice arrives.
  const filled = useRef(false);
  useEffect(() => {
    const data = stored.data;
    if (routeId === null || !data || filled.current) return;
    filled.current = true;
    const inv = data.invoice;
    setHeader({
      partener_id: inv.partener_id,
      seria: inv.seria,
      numar: inv.numar,
      data_emitere: inv.data_emitere,
      data_scadenta: inv.data_scadenta ?? '',
      moneda: inv.moneda,
      mod_plata: inv.mod_plata || 'transfer',
      observatii: inv.observatii ?? '',
    });
    setLines(data.lines.map(lineFromStored));
    setStoredTexts({ data_scadenta: inv.data_scadenta, observatii: inv.observatii });
  }, [routeId, stored.data]);

  // Editing: the series whose text is the invoice's is selected once both are known.
  const matched = useRef(false);
  useEffect(() => {
    const data = stored.data;
    if (routeId === null || !data || matched.current || !series.data) return;
    matched.current = true;
    // The stored invoice's own text: when both arrive in one render, the header does not hold it yet.
    const match = series.data.find((s) => s.serie === data.invoice.seria);
    if (match) setSelectedSeriesId(match.id);
  }, [routeId, series.data, stored.data]);

  // The stored invoice's client goes into the search field by the name the core gives with the invoice.
  const named = useRef(false);
  useEffect(() => {
    const inv = stored.data?.invoice;
    if (routeId === null || named.current || !inv || inv.partener_id === null) return;
    named.current = true;
    setPartnerSearch(inv.partener_denumire ?? '');
  }, [routeId, stored.data]);

  const chooseSeries = (value: string) => {
    if (value === '' || !series.data) return;
    const chosen = preselectedSeries(series.data, Number(value));
    if (!chosen) return;
    setSelectedSeriesId(chosen.id);
    setHeader((h) => ({ ...h, seria: chosen.serie, numar: proposedNumber(chosen) }));
  };

  const changeLine = (index: number, field: LineField, value: string) =>
    setLines((all) => all.map((l, i) => (i === index ? { ...l, [field]: value } : l)));
  const removeLine = (index: number) => setLines((all) => all.filter((_, i) => i !== index));

  const saving = createInvoice.isPending || updateInvoice.isPending;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError('');
    setDone('');
    onSubmit?.();
    const refused = saveCheck(header, lines) ?? clientRefusal(partnerSearch, header.partener_id);
    if (refused) {
      setError(refused);
      return;
    }
    let id: number;
    try {
      if (invoiceId !== null) {
        await updateInvoice.mutateAsync({ id: invoiceId, data: updateRequest(header, lines, vatShown, storedTexts) });
        id = invoiceId;
      } else {
        id = (await createInvoice.mutateAsync(createRequest(company.id, header, lines, vatShown))).id;
        setCreatedId(id);
      }
    } catch (e) {
      setError(
        refusalText(e, {
          duplicate: numberUsedSentence('factură', header.seria, header.numar),
        }),
      );
      return;
    }
    // What the form holds is stored now, whatever the XML steps below make of it.
    unsaved.saved();
    setStoredTexts({ data_scadenta: header.data_scadenta || null, observatii: header.observatii || null });
    const startedAt = place.current;
    const name = `${header.seria}${header.numar}`;
    // The detail opens only while the user still looks at this form, unmoved and with nothing typed since the save;
    // otherwise the outcome is told where the user is, and nothing they opened or typed is replaced.
    const stillHere = () => mounted.current && place.current === startedAt;
    const tell = (text: string, tone: 'blue' | 'red') => {
      if (stillHere()) {
        setProgress('');
        if (tone === 'red') setError(text);
        else setDone(text);
      } else {
        useBackgroundNotice.getState().show({ text, tone, link: { to: `/factura/${id}`, label: 'Deschide factura' } });
      }
    };
    try {
      setProgress('Se generează XML...');
      const path = await generateXml.mutateAsync(id);
      setProgress('Se validează XML...');
      const result = await validateXml.mutateAsync(path);
      if (mounted.current) setProgress('');
      if (!result.valid) tell(`Factură salvată, dar validarea XML a eșuat:\n${validationText(result.message)}`, 'red');
      else if (stillHere() && !hasUnsavedChanges()) navigate(`/factura/${id}`);
      else tell(`Factura ${name} a fost salvată, iar XML-ul ei este valid.`, 'blue');
    } catch (e) {
      if (mounted.current) setProgress('');
      tell(`Factură salvată, dar generarea XML a eșuat: ${errorText(e)}`, 'red');
    }
  };

  const hint = ibanHint(header.mod_plata, company.iban);
  const seriesList = series.data ?? [];
  const totalsLines = namedLines(lines).map((l) => ({
    cantitate: numberOf(l.cantitate),
    pret_unitar: numberOf(l.pret_unitar),
    cota_tva: l.cota_tva,
  }));

  return (
    <section data-screen="InvoiceEditorPage" className="space-y-4">
      <h1 className="text-2xl font-bold">{isNew ? 'Factura noua' : 'Editare factura'}</h1>

      {error !== '' && (
        <div
          role="alert"
          className="whitespace-pre-line rounded border border-red-300 bg-red-50 px-4 py-2 text-sm text-red-800"
        >
          {error}
        </div>
      )}
      {progress !== '' && (
        <div
          role="status"
          className="flex items-center gap-2 rounded border border-blue-300 bg-blue-50 px-4 py-2 text-sm text-blue-800"
        >
          <span className="inline-block h-4 w-4 animate-spin rounded-full border-2 border-blue-600 border-t-transparent" />
          {progress}
        </div>
      )}
      {done !== '' && invoiceId !== null && (
        <div role="status" className="rounded border border-blue-300 bg-blue-50 px-4 py-2 text-sm text-blue-800">
          {done}{' '}
          <Link to={`/factura/${invoiceId}`} className="font-medium underline">
            Deschide factura
          </Link>
        </div>
      )}

      <form
        onSubmit={submit}
        onInput={unsaved.onInput}
        onKeyDown={holdEnterInFields}
        noValidate
        className="space-y-4"
        aria-label="Factura"
      >
        <div className={`grid grid-cols-1 gap-3 md:grid-cols-4 ${boxClass}`}>
          <div>
            <label htmlFor="factura-seria" className={labelClass}>
              Seria
            </label>
            {seriesList.length > 0 ? (
              <select
                id="factura-seria"
                required
                value={selectedSeriesId ?? ''}
                className={inputClass}
                onChange={(e) => chooseSeries(e.target.value)}
              >
                <option value="">-- Alege seria --</option>
                {seriesList.map((s) => (
                  <option key={s.id} value={s.id}>
                    {s.serie}
                    {s.implicita ? ' (implicită)' : ''}
                  </option>
                ))}
              </select>
            ) : (
              <input
                id="factura-seria"
                type="text"
                required
                value={header.seria}
                placeholder="Nu ai serii. Adaugă în Setări."
                className={inputClass}
                onChange={(e) => set('seria', e.target.value.toUpperCase())}
              />
            )}
          </div>
          <div>
            <label htmlFor="factura-numar" className={labelClass}>
              Număr
            </label>
            <input
              id="factura-numar"
              type="text"
              inputMode="numeric"
              autoComplete="off"
              value={header.numar === 0 ? '' : String(header.numar)}
              className={inputClass}
              onChange={(e) => {
                const digits = e.target.value.replace(/[^0-9]/g, '');
                set('numar', digits === '' ? 0 : Number.parseInt(digits, 10));
              }}
            />
          </div>
          <div>
            <label htmlFor="factura-data-emitere" className={labelClass}>
              Data emitere
            </label>
            <DateField
              id="factura-data-emitere"
              value={header.data_emitere}
              className={inputClass}
              onChange={(value) => set('data_emitere', value)}
            />
          </div>
          <div>
            <label htmlFor="factura-data-scadenta" className={labelClass}>
              Data scadenței
            </label>
            <DateField
              id="factura-data-scadenta"
              value={header.data_scadenta}
              className={inputClass}
              onChange={(value) => set('data_scadenta', value)}
            />
          </div>

          <PartnerPicker
            firmaId={company.id}
            partnerId={header.partener_id}
            search={partnerSearch}
            onSearch={(text) => {
              // A changed name is no longer the client picked: the save asks for a pick again.
              setPartnerSearch(text);
              set('partener_id', null);
            }}
            onPick={(p) => {
              set('partener_id', p.id);
              setPartnerSearch(p.denumire);
            }}
          />
          <div>
            <label htmlFor="factura-moneda" className={labelClass}>
              Moneda
            </label>
            <select
              id="factura-moneda"
              value={header.moneda}
              className={inputClass}
              onChange={(e) => set('moneda', e.target.value)}
            >
              {/* A stored currency outside the offered ones stays choosable. */}
              {(currencyOptions.includes(header.moneda) ? currencyOptions : [...currencyOptions, header.moneda]).map(
                (c) => (
                  <option key={c} value={c}>
                    {c}
                  </option>
                ),
              )}
            </select>
          </div>
          <div>
            <label htmlFor="factura-mod-plata" className={labelClass}>
              Mod plată
            </label>
            <select
              id="factura-mod-plata"
              value={header.mod_plata}
              className={inputClass}
              onChange={(e) => set('mod_plata', e.target.value)}
            >
              {paymentModeOptions.map((o) => (
                <option key={o.value} value={o.value}>
                  {o.label}
                </option>
              ))}
            </select>
            {hint !== '' && <p className="mt-1 text-xs text-red-600">{hint}</p>}
          </div>
          <div>
            <label htmlFor="factura-observatii" className={labelClass}>
              Observații
            </label>
            <textarea
              id="factura-observatii"
              rows={1}
              value={header.observatii}
              className={textAreaClass}
              onChange={(e) => set('observatii', e.target.value)}
            />
          </div>
        </div>

        <div className={boxClass}>
          <h2 className="mb-2 font-semibold">Linii factura</h2>
          <div className="overflow-x-auto">
            <table className="w-full text-sm">
              <thead>
                <tr className="border-b border-gray-200 text-left text-xs text-gray-600">
                  <th className="px-2 py-1">#</th>
                  <th className="px-2 py-1">Denumire</th>
                  <th className="px-2 py-1">UM</th>
                  <th className="px-2 py-1">Cantitate</th>
                  <th className="px-2 py-1">Preț unitar</th>
                  {vatShown && <th className="px-2 py-1">Cotă TVA</th>}
                  <th className="px-2 py-1 text-right">Valoare</th>
                  {vatShown && <th className="px-2 py-1 text-right">TVA</th>}
                  <th className="px-2 py-1" />
                </tr>
              </thead>
              <tbody>
                {lines.map((line, index) => (
                  <InvoiceLineRow
                    // Lines have no id of their own; a removed line shifts the ones after it.
                    key={index}
                    index={index}
                    line={line}
                    onChange={changeLine}
                    onRemove={removeLine}
                    vatShown={vatShown}
                    firmaId={company.id}
                    units={units.data ?? []}
                    currency={header.moneda}
                  />
                ))}
              </tbody>
            </table>
          </div>
          <button
            type="button"
            className={`${secondaryButton} mt-2`}
            onClick={() => setLines((all) => [...all, newInvoiceLine()])}
          >
            + Adaugă linie
          </button>
          <div className="mt-4">
            <InvoiceTotals lines={totalsLines} currency={header.moneda} vatShown={vatShown} />
          </div>
        </div>

        <div className="flex justify-end gap-2">
          <button
            type="button"
            className={secondaryButton}
            onClick={() =>
              void unsaved.leave(() => navigate(invoiceId !== null ? `/factura/${invoiceId}` : '/facturi'))
            }
          >
            Ieșire
          </button>
          <button type="submit" disabled={saving} className={primaryButton}>
            {isNew ? 'Creează factura' : 'Salvează modificările'}
          </button>
        </div>
      </form>
    </section>
  );
}
