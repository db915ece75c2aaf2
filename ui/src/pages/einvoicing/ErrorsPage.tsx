import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { Link } from 'react-router-dom';
import { errorText } from '../../api/invoke';
import { anafErrorText } from '../../lib/anafErrors';
import { plural } from '../../lib/plural';
import { useDeleteAnafMessage, useDownloadError, useFetchMessages } from '../../api/mutations';
import { useMessagePages, useWholeReport } from '../../api/queries';
import type { AnafMessage } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { useAppStore } from '../../shell/store';
import { ERROR_TIP, reportErrorLines, reportFields, reportName, type LinkedInvoice } from './errorRules';
import { DaysFetchBar } from './DaysFetchBar';
import { failure, InfoBanner, NO_BANNER, notice, type Banner } from './InfoBanner';
import { DEFAULT_DAYS, parseDays } from './messageRules';
import { NoActiveCompany } from '../../shell/NoActiveCompany';
import { formatStampRo } from '../../lib/dates';
import { LIST_BOX_STYLE } from '../../lib/VirtualBody';
import { useVirtualRows } from '../../lib/virtualRows';
import { smallDangerButton } from '../../lib/controls';

/** The screen's reports: the unresolved first, the list's order (newest first) within each group. */
const REPORTS = { tip: ERROR_TIP, nerezolvate_intai: true } as const;

/** The tax authority's error reports on the company's submissions, each tied to its invoice where possible. */
export function ErrorsPage() {
  const company = useAppStore((s) => s.activeCompany);
  const firmaId = company?.id;
  const box = useRef<HTMLUListElement>(null);
  const [count, setCount] = useState(0);
  const [unfolded, setUnfolded] = useState<number | null>(null);
  const [unfoldedAt, setUnfoldedAt] = useState<{ index: number; height: number } | null>(null);
  const view = useVirtualRows(box, { count, estimate: 46, extra: unfolded === null ? null : unfoldedAt });
  const messages = useMessagePages(firmaId, REPORTS, view.start, view.end);
  const matching = messages.countMatching ?? 0;
  if (matching !== count) setCount(matching);
  const [daysText, setDaysText] = useState(String(DEFAULT_DAYS));
  const [info, setInfo] = useState<Banner>(NO_BANNER);
  const [downloading, setDownloading] = useState<number | null>(null);
  const testMode = company?.mod_test ?? false;
  const activeId = useRef(firmaId);
  activeId.current = firmaId;
  const activeMode = useRef(testMode);
  activeMode.current = testMode;
  // A message tells of the company and environment that raised it.
  useEffect(() => setInfo(NO_BANNER), [firmaId, testMode]);
  const fetchMessages = useFetchMessages();
  const downloadError = useDownloadError();
  const deleteMessage = useDeleteAnafMessage();

  if (firmaId === undefined) {
    return (
      <section data-screen="ErrorsPage">
        <NoActiveCompany>
          <p className="text-center">Selectează o firmă din header.</p>
        </NoActiveCompany>
      </section>
    );
  }

  /** A message for the banner, unless the company or its environment changed meanwhile. */
  const report = (forCompany: number, banner: Banner, forMode = testMode) => {
    if (activeId.current === forCompany && activeMode.current === forMode) setInfo(banner);
  };

  const onFetch = async () => {
    const forCompany = firmaId;
    const days = parseDays(daysText);
    if (!days.ok) return report(forCompany, failure(days.message));
    try {
      const all = await fetchMessages.mutateAsync({ firmaId: forCompany, zile: days.value });
      report(
        forCompany,
        notice(`${plural(all.filter((m) => m.tip === ERROR_TIP).length, 'eroare adusă', 'erori aduse')} de la ANAF.`),
      );
    } catch (e) {
      report(forCompany, failure(anafErrorText('Eroare: ' + errorText(e))));
    }
  };

  const downloadDetails = async (m: AnafMessage) => {
    const forCompany = firmaId;
    setDownloading(m.id);
    try {
      const r = await downloadError.mutateAsync(m.id);
      // A refused download is no failure of the call, but its reason is what the user needs to see.
      if (!r.success) report(forCompany, failure(r.message));
    } catch (e) {
      report(forCompany, failure(anafErrorText('Eroare la descărcarea detaliilor: ' + errorText(e))));
    } finally {
      setDownloading(null);
    }
  };

  const toggle = async (m: AnafMessage) => {
    if (unfolded === m.id) return setUnfolded(null);
    if (!m.mesaj_eroare) await downloadDetails(m);
    // Also after a failed download: the card shows what is known.
    setUnfolded(m.id);
  };

  const remove = async (m: AnafMessage) => {
    const forCompany = firmaId;
    if (!(await confirmAction('Sigur vrei să ștergi această eroare din listă?', 'Confirmare ștergere'))) return;
    try {
      await deleteMessage.mutateAsync(m.id);
      if (activeId.current === forCompany) setUnfolded((u) => (u === m.id ? null : u));
    } catch (e) {
      report(forCompany, failure('Eroare la ștergere: ' + errorText(e)));
    }
  };

  const fetching = fetchMessages.isPending;

  return (
    <section data-screen="ErrorsPage" className="space-y-4">
      <DaysFetchBar
        id="erori-zile"
        heading="Erori depunere"
        daysText={daysText}
        onDaysText={setDaysText}
        disabled={fetching}
        onFetch={() => void onFetch()}
      >
        {fetching ? 'Se încarcă...' : 'Actualizează de la ANAF'}
      </DaysFetchBar>
      <InfoBanner text={info.text} tone={info.tone} firmaId={firmaId} />
      {messages.isLoading ? (
        <p>Se încarcă...</p>
      ) : messages.error ? (
        <p role="alert" className="text-red-700">
          Nu s-au putut încărca erorile: {errorText(messages.error)}
        </p>
      ) : matching === 0 ? (
        <p className="text-gray-600">
          Nu există erori salvate. Apasă "Actualizează de la ANAF" pentru a prelua erorile.
        </p>
      ) : null}
      {/* Only the cards in the box are drawn; an unfolded card's details push the later cards down. */}
      <ul
        ref={box}
        hidden={messages.isLoading || Boolean(messages.error) || matching === 0}
        style={LIST_BOX_STYLE}
        className="overflow-auto"
      >
        {view.before > 0 && <li aria-hidden="true" style={{ height: view.before }} />}
        {Array.from({ length: view.end - view.start }, (_, k) => {
          const index = view.start + k;
          const m = messages.rowAt(index);
          if (!m) return <li key={`loading-${index}`} aria-hidden="true" style={{ height: view.rowHeight }} />;
          const invoice = m.id_solicitare ? messages.pageAt(index)?.facturi[m.id_solicitare] : undefined;
          return (
            <ErrorCard
              key={m.id}
              firmaId={firmaId}
              report={m}
              invoice={invoice}
              measure={k === 0 ? view.measure : undefined}
              open={unfolded === m.id}
              onDetails={(height) =>
                setUnfoldedAt((u) => (u?.index === index && u.height === height ? u : { index, height }))
              }
              downloading={downloading === m.id}
              onToggle={() => void toggle(m)}
              onDownload={() => void downloadDetails(m)}
              onDelete={() => void remove(m)}
            />
          );
        })}
        {view.after > 0 && <li aria-hidden="true" style={{ height: view.after }} />}
      </ul>
    </section>
  );
}

/** How a list ends a report it cut; the card then reads the whole report. */
const REPORT_CUT = '…';

function ErrorCard({
  firmaId,
  report: m,
  invoice,
  measure,
  open,
  onDetails,
  downloading,
  onToggle,
  onDownload,
  onDelete,
}: {
  firmaId: number;
  report: AnafMessage;
  invoice: LinkedInvoice | undefined;
  /** Takes the card's height as the height of every folded card. */
  measure?: (row: HTMLElement | null) => void;
  open: boolean;
  /** The height the unfolded details add under the card. */
  onDetails: (height: number) => void;
  downloading: boolean;
  onToggle: () => void;
  onDownload: () => void;
  onDelete: () => void;
}) {
  const resolved = m.rezolvata === 1;
  const cut = open && Boolean(m.mesaj_eroare?.endsWith(REPORT_CUT));
  const whole = useWholeReport(firmaId, m.id, cut);
  const reportText = (cut && whole.data?.mesaj_eroare) || m.mesaj_eroare;
  const details = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = details.current;
    if (!open || !el) return;
    onDetails(el.getBoundingClientRect().height);
    const resize =
      typeof ResizeObserver === 'undefined'
        ? null
        : new ResizeObserver(() => onDetails(el.getBoundingClientRect().height));
    resize?.observe(el);
    return () => resize?.disconnect();
  });
  const files: [string, string | null][] = [
    ['XML', m.xml_path],
    ['PDF', m.pdf_path],
    ['ZIP', m.zip_path],
  ];
  return (
    <li ref={open ? undefined : measure} data-report-id={m.id} className="pb-2">
      <div
        className={`rounded border ${resolved ? 'border-gray-200 bg-gray-50 opacity-60' : 'border-red-300 bg-white'}`}
      >
        <div
          role="button"
          tabIndex={0}
          aria-expanded={open}
          onClick={onToggle}
          onKeyDown={(e) => (e.key === 'Enter' || e.key === ' ') && onToggle()}
          className="flex cursor-pointer items-center gap-3 px-3 py-2 text-sm"
        >
          <span aria-hidden className={`inline-block transition-transform ${open ? 'rotate-90' : ''}`}>
            ›
          </span>
          <span
            className={`rounded-full px-2 py-0.5 text-xs font-medium ${resolved ? 'bg-gray-200 text-gray-700' : 'bg-red-100 text-red-800'}`}
          >
            {resolved ? 'Depusă' : 'Eroare'}
          </span>
          {invoice ? (
            <Link
              to={`/factura/${invoice.id}`}
              onClick={(e) => e.stopPropagation()}
              className="font-medium text-blue-600 hover:underline"
            >
              {invoice.seria}-{invoice.numar}
            </Link>
          ) : (
            <span className="font-medium">{reportName(m)}</span>
          )}
          <span className="text-gray-600">{formatStampRo(m.data_creare)}</span>
          <span className="flex-1 truncate text-gray-600">{m.detalii || '-'}</span>
          {downloading && <span className="text-xs text-gray-500">Se descarcă...</span>}
        </div>
        {open && (
          <div ref={details} className="space-y-3 border-t px-4 py-3 text-sm">
            <dl className="grid grid-cols-2 gap-2 md:grid-cols-3">
              {reportFields(m).map(([label, value]) => (
                <div key={label}>
                  <dt className="text-xs text-gray-500">{label}</dt>
                  <dd>{value}</dd>
                </div>
              ))}
            </dl>
            {m.detalii && (
              <div>
                <div className="text-xs text-gray-500">Detalii</div>
                <p className="whitespace-pre-wrap">{m.detalii}</p>
              </div>
            )}
            {reportText ? (
              <ReportContent report={reportText} />
            ) : (
              <button type="button" onClick={onDownload} className="text-blue-600 hover:underline">
                Descarcă detaliile erorii
              </button>
            )}
            {files.some(([, p]) => p) && (
              <div>
                <div className="text-xs text-gray-500">Fișiere</div>
                {files.map(([label, p]) =>
                  p ? (
                    <div key={label} className="font-mono text-xs">
                      {label}: {p}
                    </div>
                  ) : null,
                )}
              </div>
            )}
            <div className="text-right">
              <button
                type="button"
                onClick={(e) => {
                  e.stopPropagation();
                  onDelete();
                }}
                className={smallDangerButton}
              >
                Șterge din listă
              </button>
            </div>
          </div>
        )}
      </div>
    </li>
  );
}

/** A downloaded report: its error messages as lines of text, the whole report one click away. */
function ReportContent({ report }: { report: string }) {
  const lines = reportErrorLines(report);
  const raw = (
    <pre
      data-testid="error-raw"
      className="max-h-64 overflow-auto whitespace-pre-wrap rounded bg-gray-50 p-2 font-mono text-xs"
    >
      {report}
    </pre>
  );
  return (
    <div>
      <div className="text-xs text-gray-500">Mesaj eroare (conținut descărcat)</div>
      {lines.length === 0 ? (
        <div data-testid="error-content">{raw}</div>
      ) : (
        <>
          <ul data-testid="error-content" className="list-disc space-y-1 pl-5">
            {lines.map((line, i) => (
              <li key={i} className="[overflow-wrap:anywhere]">
                {line}
              </li>
            ))}
          </ul>
          <details className="mt-2">
            <summary className="cursor-pointer text-xs text-blue-600">Raportul complet (XML)</summary>
            {raw}
          </details>
        </>
      )}
    </div>
  );
}
