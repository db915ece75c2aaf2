import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { anafApi } from '../../api/anaf';
import { errorText } from '../../api/invoke';
import { useDeleteAnafMessage, useFetchMessages } from '../../api/mutations';
import { useMessagePages } from '../../api/queries';
import type { AnafMessage, MessageListQuery } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { useAppStore } from '../../shell/store';
import { DaysFetchBar } from './DaysFetchBar';
import { failure, InfoBanner, NO_BANNER, notice, type Banner } from './InfoBanner';
import { queryKeys } from '../../api/queryKeys';
import { isExchangeFailure } from '../../lib/anafRefusal';
import { anafErrorText } from '../../lib/anafErrors';
import { InvoiceViewerModal } from './InvoiceViewerModal';
import { bulkResultText, DEFAULT_DAYS, invoiceLabel, isUndownloaded, parseDays } from './messageRules';
import { MessagesTable, type PartyColumns } from './MessagesTable';
import { SubmittedToolbar } from './SubmittedToolbar';
import { NoActiveCompany } from '../../shell/NoActiveCompany';
import { formatCount, plural } from '../../lib/plural';
import { usePagedRows } from '../../lib/virtualRows';
import { appliedDate } from '../../lib/dates';
import { dangerButton, primaryButton } from '../../lib/controls';

// The received ("/primite") and submitted ("/depuse") screens: one design over the stored messages of one kind.

interface Kind {
  screen: string;
  tip: string;
  heading: string;
  found: (n: number) => string;
  party: PartyColumns;
  empty: string;
  /** Submitted only: the date filter, the exports, and a bulk run that stops when the screen or company changes. */
  submitted: boolean;
}

const RECEIVED: Kind = {
  screen: 'ReceivedPage',
  tip: 'FACTURA PRIMITA',
  heading: 'Facturi primite',
  found: (n) => (n === 1 ? '1 factură primită găsită.' : `${plural(n, 'factură', 'facturi')} primite gasite.`),
  party: { name: ['Emitent', (m) => m.emitent], cui: ['CUI Emitent', (m) => m.cui_emitent] },
  empty: 'Apasă "Actualizează" pentru a prelua facturile primite de la ANAF.',
  submitted: false,
};

const SUBMITTED: Kind = {
  screen: 'SubmittedPage',
  tip: 'FACTURA TRIMISA',
  heading: 'Facturi depuse',
  found: (n) => (n === 1 ? '1 factură depusă găsită.' : `${plural(n, 'factură', 'facturi')} depuse găsite.`),
  party: { name: ['Client', (m) => m.beneficiar], cui: ['CUI Client', (m) => m.cui_beneficiar] },
  empty: 'Apasă "Actualizează" pentru a prelua facturile depuse la ANAF.',
  submitted: true,
};

export function ReceivedPage() {
  return <MessagesPage kind={RECEIVED} />;
}

export function SubmittedPage() {
  return <MessagesPage kind={SUBMITTED} />;
}

interface Viewer {
  pdfPath: string | null;
  xmlPath: string | null;
  title: string;
}

function MessagesPage({ kind }: { kind: Kind }) {
  const company = useAppStore((s) => s.activeCompany);
  const firmaId = company?.id;
  const testMode = company?.mod_test ?? false;
  // Files this screen stored since the list was read: shown at once, before the list is read again.
  const [stored, setStored] = useState<ReadonlyMap<number, Partial<AnafMessage>>>(new Map());
  const [daysText, setDaysText] = useState(String(DEFAULT_DAYS));
  const [info, setInfo] = useState<Banner>(NO_BANNER);
  const [viewer, setViewer] = useState<Viewer | null>(null);
  const [bulk, setBulk] = useState<{ current: number; total: number } | null>(null);
  const [busyRow, setBusyRow] = useState<number | null>(null);
  const [bounds, setBounds] = useState({ from: '', to: '' });
  const stopRequested = useRef(false);
  // The company and environment the screen shows: a result asked for another one is not applied.
  const activeId = useRef(firmaId);
  activeId.current = firmaId;
  const activeMode = useRef(testMode);
  activeMode.current = testMode;
  /** The bulk run that owns the progress bar; a run that ends after another began leaves it alone. */
  const bulkRun = useRef(0);
  const queryClient = useQueryClient();
  const fetchMessages = useFetchMessages();
  const deleteMessage = useDeleteAnafMessage();

  const ofKind = (messages: readonly AnafMessage[]) => messages.filter((m) => m.tip === kind.tip);
  // The core keeps the kind and the submitted screen's dates; the screen asks only for the rows in its box.
  const query: MessageListQuery = kind.submitted
    ? { tip: kind.tip, de_la: appliedDate(bounds.from), pana_la: appliedDate(bounds.to) }
    : { tip: kind.tip };
  const box = useRef<HTMLDivElement>(null);
  const { view, pages, matching } = usePagedRows(box, { estimate: 41, resetKey: JSON.stringify(query) }, (start, end) =>
    useMessagePages(firmaId, query, start, end),
  );
  const keep = (id: number, files: Partial<AnafMessage>) => setStored((m) => new Map(m).set(id, files));
  const rowAt = (index: number) => {
    const m = pages.rowAt(index);
    const files = m && stored.get(m.id);
    return files ? { ...m, ...files } : m;
  };
  /** Every shown row the core lets through `extra`, read page after page (for a bulk run or an export). */
  const readShown = async (forCompany: number, extra: MessageListQuery = {}) => {
    const rows: AnafMessage[] = [];
    for (let offset = 0; ; offset += 1000) {
      const page = await anafApi.getSavedMessages(forCompany, { ...query, ...extra, offset, limit: 1000 });
      rows.push(...page.rows.map((m) => ({ ...m, ...stored.get(m.id) })));
      if (page.rows.length < 1000) return rows;
    }
  };
  /** Applies a result only while the company it was asked for is still the active one. */
  const still = (forCompany: number, forMode = testMode) =>
    activeId.current === forCompany && activeMode.current === forMode;

  useEffect(() => {
    setStored(new Map());
    // A message tells of the company and environment that raised it.
    setInfo(NO_BANNER);
    // A run of the company or environment left behind is stopped and its progress goes with it.
    bulkRun.current++;
    setBulk(null);
    setBusyRow(null);
    return () => {
      // The submitted screen's bulk run stops before its next item when the company changes or the screen closes.
      if (kind.submitted) stopRequested.current = true;
    };
  }, [firmaId, testMode, kind]);

  if (firmaId === undefined) {
    return (
      <section data-screen={kind.screen}>
        <NoActiveCompany>
          <p className="text-center">Selectează o firmă din header.</p>
        </NoActiveCompany>
      </section>
    );
  }

  const days = parseDays(daysText);
  const undownloaded = pages.latest?.count_nedescarcate ?? 0;
  const bulkRunning = bulk !== null;

  /** Fetches from the tax authority; the stored list is read again (the fetch marks it). */
  const refresh = async (forCompany: number) =>
    ofKind(await fetchMessages.mutateAsync({ firmaId: forCompany, zile: days.ok ? days.value : DEFAULT_DAYS }));

  const runBulk = async (rows: readonly AnafMessage[], forCompany: number) => {
    const run = ++bulkRun.current;
    const mine = () => bulkRun.current === run;
    stopRequested.current = false;
    setBulk({ current: 0, total: rows.length });
    let ok = 0;
    let failed = 0;
    // An error of the exchange (a refused token, too many requests, a page instead of an answer, no answer) would
    // only repeat for every download after it: the run stops there and says why.
    let reason: string | null = null;
    for (const [i, row] of rows.entries()) {
      if (stopRequested.current || !mine()) break;
      if (still(forCompany)) {
        setBulk({ current: i + 1, total: rows.length });
        setBusyRow(row.id);
      }
      try {
        const r = await anafApi.downloadInvoice(row.id);
        if (r.success) {
          ok++;
          if (still(forCompany)) keep(row.id, { pdf_path: r.pdf_path, xml_path: r.xml_path });
        } else failed++;
      } catch (e) {
        failed++;
        const text = errorText(e);
        if (isExchangeFailure(text)) {
          reason = anafErrorText(text);
          break;
        }
      }
    }
    const stopped = stopRequested.current;
    // However the run ended, its progress and its row mark end with it.
    if (mine()) {
      setBusyRow(null);
      setBulk(null);
    }
    // The stored list and its counts are read again however the run ended, also when the screen has moved on to
    // another company or environment: coming back shows the files the run stored.
    void queryClient.invalidateQueries({ queryKey: queryKeys.anafMessages(forCompany) });
    if (!still(forCompany)) return;
    if (reason !== null) return setInfo(failure(bulkResultText(stopped, ok, failed, reason)));
    try {
      await refresh(forCompany);
    } catch {
      // The counts below still hold; the list was read again above.
    }
    const result = bulkResultText(stopped, ok, failed);
    if (still(forCompany)) setInfo(failed > 0 ? failure(result) : notice(result));
  };

  /** The bulk download of the shown rows that have no file yet, read from the core when asked. */
  const startBulk = async (forCompany: number) => {
    let rows: AnafMessage[];
    try {
      rows = (await readShown(forCompany, { nedescarcate: true })).filter(isUndownloaded);
    } catch (e) {
      if (still(forCompany)) setInfo(failure(anafErrorText('Eroare: ' + errorText(e))));
      return;
    }
    if (still(forCompany) && rows.length > 0) await runBulk(rows, forCompany);
  };

  const onFetch = async () => {
    const forCompany = firmaId;
    if (!days.ok) return setInfo(failure(days.message));
    try {
      const kept = await refresh(forCompany);
      if (!still(forCompany)) return;
      setInfo(notice(kind.found(kept.length)));
      const missing = kept.filter(isUndownloaded);
      if (missing.length > 0) await runBulk(missing, forCompany);
    } catch (e) {
      if (still(forCompany)) setInfo(failure(anafErrorText('Eroare: ' + errorText(e))));
    }
  };

  const rowAction = async (row: AnafMessage, action: (forCompany: number) => Promise<Banner | null>) => {
    const forCompany = firmaId;
    setBusyRow(row.id);
    try {
      const text = await action(forCompany);
      if (text !== null && still(forCompany)) setInfo(text);
    } finally {
      if (still(forCompany)) setBusyRow(null);
    }
  };

  const download = (row: AnafMessage) =>
    rowAction(row, async (forCompany) => {
      let r;
      try {
        r = await anafApi.downloadInvoice(row.id);
      } catch (e) {
        return failure(anafErrorText('Eroare descărcare: ' + errorText(e)));
      }
      if (!r.success) return failure(r.message);
      // The files are stored: a list that fails to refresh afterwards does not make the download a failure.
      try {
        await refresh(forCompany);
      } catch (e) {
        if (still(forCompany)) keep(row.id, { pdf_path: r.pdf_path, xml_path: r.xml_path });
        return failure(
          anafErrorText('Descărcat și procesat cu succes. Lista nu a putut fi actualizată: ' + errorText(e)),
        );
      }
      return notice('Descărcat și procesat cu succes.');
    });

  const generatePdf = (row: AnafMessage) =>
    rowAction(row, async (forCompany) => {
      try {
        const r = await anafApi.generatePdf(row.id);
        if (!r.success) return failure(r.message);
        if (still(forCompany)) keep(row.id, { pdf_path: r.pdf_path });
        return notice('PDF generat cu succes.');
      } catch (e) {
        return failure(anafErrorText('Eroare generare PDF: ' + errorText(e)));
      }
    });

  const remove = async (row: AnafMessage) => {
    const forCompany = firmaId;
    if (!(await confirmAction('Sigur vrei să ștergi această factură din listă?', 'Confirmare ștergere'))) return;
    try {
      // The delete marks the stored list, which is read again without the row.
      await deleteMessage.mutateAsync(row.id);
    } catch (e) {
      if (still(forCompany)) setInfo(failure('Eroare la ștergere: ' + errorText(e)));
    }
  };

  const title = (row: AnafMessage) => 'Factură ' + (invoiceLabel(row) ?? '');
  const fetching = fetchMessages.isPending;

  return (
    <section data-screen={kind.screen} className="space-y-4">
      <DaysFetchBar
        id={`${kind.screen}-zile`}
        heading={kind.heading}
        daysText={daysText}
        onDaysText={setDaysText}
        disabled={fetching || bulkRunning}
        onFetch={() => void onFetch()}
      >
        {fetching ? 'Se incarca...' : 'Actualizeaza'}
      </DaysFetchBar>
      {kind.submitted && (
        <SubmittedToolbar
          shownCount={matching}
          withPdf={pages.latest?.count_cu_pdf ?? 0}
          readShown={() => readShown(firmaId)}
          from={bounds.from}
          to={bounds.to}
          onBounds={(from, to) => setBounds({ from, to })}
          bulkRunning={bulkRunning}
          report={(text) => setInfo(text.startsWith('Eroare') ? failure(text) : notice(text))}
        />
      )}
      {bulk && (
        <div data-testid="bulk-progress" className="flex items-center gap-3 rounded border bg-white px-3 py-2 text-sm">
          <span className="h-4 w-4 animate-spin rounded-full border-2 border-blue-600 border-t-transparent" />
          <span>{`Se descarca ${formatCount(bulk.current)} / ${formatCount(bulk.total)}`}</span>
          <button type="button" onClick={() => (stopRequested.current = true)} className={dangerButton}>
            Opreste
          </button>
          <div className="h-2 flex-1 rounded bg-gray-200">
            <div
              className="h-2 rounded bg-blue-600"
              style={{ width: `${bulk.total ? (100 * bulk.current) / bulk.total : 0}%` }}
            />
          </div>
        </div>
      )}
      <InfoBanner text={info.text} tone={info.tone} firmaId={firmaId} onClose={() => setInfo(NO_BANNER)} />
      {!bulkRunning && undownloaded > 0 && (
        <button type="button" onClick={() => void startBulk(firmaId)} className={primaryButton}>
          {`Descarcă toate (${plural(undownloaded, 'nedescărcată', 'nedescărcate')})`}
        </button>
      )}
      {pages.isLoading ? (
        <p>Se încarcă...</p>
      ) : pages.error ? (
        <p role="alert" className="text-red-700">
          Nu s-au putut încărca facturile: {errorText(pages.error)}
        </p>
      ) : matching === 0 ? (
        <p className="text-gray-600">
          {kind.submitted && (pages.countAll ?? 0) > 0 ? 'Nicio factură în intervalul selectat.' : kind.empty}
        </p>
      ) : null}
      {
        <MessagesTable
          rowAt={rowAt}
          box={box}
          view={view}
          hidden={pages.isLoading || Boolean(pages.error) || matching === 0}
          party={kind.party}
          busyRow={busyRow}
          locked={bulkRunning || busyRow !== null}
          actions={{
            view: (m, which) =>
              setViewer({
                pdfPath: which === 'pdf' ? m.pdf_path : null,
                xmlPath: which === 'xml' ? m.xml_path : null,
                title: title(m),
              }),
            download: (m) => void download(m),
            generatePdf: (m) => void generatePdf(m),
            remove: (m) => void remove(m),
          }}
        />
      }
      {viewer && (
        <InvoiceViewerModal
          pdfPath={viewer.pdfPath}
          xmlPath={viewer.xmlPath}
          title={viewer.title}
          onClose={() => setViewer(null)}
        />
      )}
    </section>
  );
}
