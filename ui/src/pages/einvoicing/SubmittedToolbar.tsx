import { useState } from 'react';
import { errorText } from '../../api/invoke';
import type { AnafMessage } from '../../api/types';
import { exportSubmittedExcel, mergeSubmittedPdfs, zipSubmittedPdfs } from './exports';
import { exportBaseName } from './messageRules';
import { appliedDate } from '../../lib/dates';
import { DateField } from '../../lib/DateField';
import { formatCount, plural } from '../../lib/plural';
import { secondaryButton } from '../../lib/controls';

type ExportKind = 'excel' | 'pdf' | 'zip';

interface ExportProgress {
  current: number;
  total: number;
  label: string;
}

/**
 * The submitted screen's filter bar: the date bounds, the count of shown rows and the three exports of the shown
 * list. One export at a time, none during a bulk download.
 */
export function SubmittedToolbar({
  shownCount,
  withPdf,
  readShown,
  from,
  to,
  onBounds,
  bulkRunning,
  report,
}: {
  /** The rows the bounds let through, and those of them with a PDF. */
  shownCount: number;
  withPdf: number;
  /** Reads the rows the bounds let through, for an export. */
  readShown: () => Promise<AnafMessage[]>;
  from: string;
  to: string;
  onBounds: (from: string, to: string) => void;
  bulkRunning: boolean;
  /** Puts a text in the screen's banner. */
  report: (text: string) => void;
}) {
  const [running, setRunning] = useState<ExportKind | null>(null);
  const [progress, setProgress] = useState<ExportProgress | null>(null);
  const busy = running !== null || bulkRunning;

  const runExcel = async () => {
    if (shownCount === 0) return report('Nu există facturi pentru export.');
    setRunning('excel');
    try {
      const shown = await readShown();
      if (await exportSubmittedExcel(shown)) report(`Excel salvat (${plural(shown.length, 'factură', 'facturi')}).`);
    } catch (e) {
      report('Eroare export Excel: ' + errorText(e));
    } finally {
      setRunning(null);
    }
  };

  const runPdfs = async (kind: 'pdf' | 'zip') => {
    const texts =
      kind === 'pdf'
        ? [
            'Nu există PDF-uri descărcate pentru combinare.',
            'PDF combinat salvat: ',
            ['factură', 'facturi'],
            'Eroare PDF combinat: ',
          ]
        : [
            'Nu există PDF-uri descărcate pentru arhivare.',
            'Arhivă ZIP salvată: ',
            ['PDF', 'PDF-uri'],
            'Eroare arhivă ZIP: ',
          ];
    const [none, saved, [one, many], failed] = texts as [string, string, [string, string], string];
    if (withPdf === 0) return report(none);
    setRunning(kind);
    setProgress({ current: 0, total: withPdf, label: '' });
    const onProgress = (current: number, total: number, label: string) => setProgress({ current, total, label });
    try {
      const run = kind === 'pdf' ? mergeSubmittedPdfs : zipSubmittedPdfs;
      const result = await run(await readShown(), exportBaseName(appliedDate(from), appliedDate(to)), onProgress);
      if (result.ok) {
        const skipped = result.skipped > 0 ? `, ${plural(result.skipped, 'omisă', 'omise')}` : '';
        report(saved + plural(result.taken, one, many) + skipped);
      }
    } catch (e) {
      report(failed + errorText(e));
    } finally {
      setRunning(null);
      setProgress(null);
    }
  };

  const tool = 'rounded px-3 py-1 text-sm font-medium text-white disabled:opacity-50';
  return (
    <div className="space-y-2">
      <div className="flex flex-wrap items-center gap-2 rounded border bg-gray-50 px-3 py-2 text-sm">
        <label htmlFor="depuse-de-la">De la</label>
        <DateField
          id="depuse-de-la"
          label="De la"
          value={from}
          onChange={(v) => onBounds(v, to)}
          className="w-32 rounded border px-2 py-1"
        />
        <label htmlFor="depuse-pana-la">până la</label>
        <DateField
          id="depuse-pana-la"
          label="până la"
          value={to}
          onChange={(v) => onBounds(from, v)}
          className="w-32 rounded border px-2 py-1"
        />
        {(from !== '' || to !== '') && (
          <button type="button" title="Șterge filtrul" onClick={() => onBounds('', '')} className={secondaryButton}>
            Resetează
          </button>
        )}
        <span data-testid="shown-count" className="text-gray-600">
          {plural(shownCount, 'afișată', 'afișate')}
          {withPdf !== shownCount ? ` (${formatCount(withPdf)} cu PDF)` : ''}
        </span>
        <span className="ml-auto flex gap-2">
          <button
            type="button"
            title="Exportă lista filtrată în Excel"
            disabled={busy || shownCount === 0}
            onClick={() => void runExcel()}
            className={`${tool} bg-green-600`}
          >
            {running === 'excel' ? 'Se exportă...' : 'Exportă Excel'}
          </button>
          <button
            type="button"
            title="Combină toate PDF-urile descărcate într-un singur PDF"
            disabled={busy || withPdf === 0}
            onClick={() => void runPdfs('pdf')}
            className={`${tool} bg-red-600`}
          >
            {running === 'pdf' ? 'Se combină...' : `PDF combinat (${withPdf})`}
          </button>
          <button
            type="button"
            title="Arhivează PDF-urile descărcate într-un ZIP"
            disabled={busy || withPdf === 0}
            onClick={() => void runPdfs('zip')}
            className={`${tool} bg-gray-700`}
          >
            {running === 'zip' ? 'Se arhivează...' : `Arhivă ZIP (${withPdf})`}
          </button>
        </span>
      </div>
      {progress && progress.total > 0 && (running === 'pdf' || running === 'zip') && (
        <div data-testid="export-progress" className="rounded border bg-white px-3 py-2 text-sm">
          <div>
            {`${running === 'pdf' ? 'Se combină PDF-uri' : 'Se adaugă în arhivă'} ${formatCount(progress.current)} / ${formatCount(progress.total)}`}
            {progress.label !== '' ? ` — ${progress.label}` : ''}
          </div>
          <div className="mt-1 h-2 rounded bg-gray-200">
            <div
              className="h-2 rounded bg-blue-600"
              style={{ width: `${(100 * progress.current) / progress.total}%` }}
            />
          </div>
        </div>
      )}
    </div>
  );
}
