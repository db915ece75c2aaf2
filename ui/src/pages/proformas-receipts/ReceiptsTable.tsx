import { memo, useMemo, useRef, type RefObject } from 'react';
import { Link } from 'react-router-dom';
import type { Chitanta } from '../../api/types';
import { formatDateRo } from '../../lib/dates';
import { formatMoney } from '../../lib/money';
import { RowMenu } from '../../lib/RowMenu';
import { LIST_BOX_STYLE, PagedBody } from '../../lib/VirtualBody';
import type { useVirtualRows } from '../../lib/virtualRows';
import { smallButton } from './parts';
import { BANK_SERIES, modeLabel } from './receiptRules';

// The list of the receipts screen: one row per receipt, its links to the detail screen and its small action menu.

type Action = (receipt: Chitanta) => void;

export interface ReceiptActions {
  onPreview: Action;
  onDownload: Action;
  onEdit: Action;
  onCancel: Action;
  onReactivate: Action;
  onDelete: Action;
}

/** The small menu of a receipt's row, drawn above the page so a short table never clips it. */
function ReceiptMenu({ receipt, actions }: { receipt: Chitanta; actions: ReceiptActions }) {
  return (
    <RowMenu
      label="Mai multe acțiuni"
      buttonTitle="Mai multe acțiuni"
      button="⋮"
      buttonClassName={smallButton}
      buttonData={{ 'menu-button': receipt.id }}
      widthClass="w-40"
    >
      {(close) => {
        const item = (label: string, action: Action, tone = 'text-gray-700') => (
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              close();
              action(receipt);
            }}
            className={`block w-full px-3 py-1.5 text-left text-sm hover:bg-gray-50 ${tone}`}
          >
            {label}
          </button>
        );
        return (
          <>
            {item('Descarcă PDF', actions.onDownload)}
            {receipt.status === 'activa' ? (
              <>
                {item('Editare', actions.onEdit)}
                {item('Anulează', actions.onCancel, 'text-amber-700')}
              </>
            ) : (
              item('Reactivează', actions.onReactivate, 'text-green-700')
            )}
            {item('Șterge', actions.onDelete, 'text-red-700')}
          </>
        );
      }}
    </RowMenu>
  );
}

/**
 * One receipt's row. Drawn again only when its receipt changes: the list draws itself again on every key of a search
 * and every measure of its rows, and drawing each row every time held the window on each key.
 */
const ReceiptRow = memo(function ReceiptRow({
  r,
  measure,
  actions,
}: {
  r: Chitanta;
  measure: ((row: HTMLElement | null) => void) | undefined;
  actions: ReceiptActions;
}) {
  const bank = r.serie === BANK_SERIES;
  const to = `/incasari/${r.id}`;
  const cancelled = r.status === 'anulata';
  return (
    <tr
      ref={measure}
      data-receipt={bank ? `BANCA #${r.numar}` : `${r.serie}-${r.numar}`}
      className={`border-b border-gray-100 ${cancelled ? 'bg-red-50' : ''}`}
    >
      <td className="px-3 py-2 font-medium">
        <Link to={to} className="text-blue-700 hover:underline">
          {bank ? `BANCA #${r.numar}` : `${r.serie}-${r.numar}`}
        </Link>
        {r.factura_serie !== null && (
          <span className="ml-1 text-xs text-gray-400" title={`Factura ${r.factura_serie}-${r.factura_numar}`}>
            (F)
          </span>
        )}
      </td>
      <td className="px-3 py-2">
        <Link to={to}>{formatDateRo(r.data_emitere)}</Link>
      </td>
      <td className="px-3 py-2">
        <Link to={to}>{r.platitor}</Link>
        {r.cui_platitor && <div className="text-xs text-gray-500">{r.cui_platitor}</div>}
      </td>
      <td className="px-3 py-2 text-right tabular-nums">{formatMoney(r.suma, r.moneda)}</td>
      <td className="px-3 py-2">
        {modeLabel(r.mod_plata)}
        {bank && <span className="ml-1 rounded-full bg-indigo-100 px-2 py-0.5 text-xs text-indigo-800">Bancă</span>}
      </td>
      <td className="px-3 py-2">
        {r.numar_document}
        {r.data_document && <div className="text-xs text-gray-500">{formatDateRo(r.data_document)}</div>}
      </td>
      <td className="px-3 py-2">
        {cancelled ? (
          <span
            title={r.motiv_anulare ?? ''}
            className="rounded-full bg-red-100 px-2 py-0.5 text-xs font-medium text-red-800"
          >
            Anulată
          </span>
        ) : (
          <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800">Activă</span>
        )}
      </td>
      <td className="px-3 py-2">
        <div className="flex gap-1">
          <button type="button" title="Vizualizează PDF" onClick={() => actions.onPreview(r)} className={smallButton}>
            PDF
          </button>
          <ReceiptMenu receipt={r} actions={actions} />
        </div>
      </td>
    </tr>
  );
});

/** The rows of the receipts in the box `box`: `view` is its window, `rowAt` the receipt at an index of the list. */
export function ReceiptsTable({
  box,
  view,
  loading,
  count,
  rowAt,
  filtered,
  actions,
}: {
  box: RefObject<HTMLDivElement | null>;
  view: ReturnType<typeof useVirtualRows>;
  loading: boolean;
  /** The receipts the filters let through. */
  count: number;
  rowAt: (index: number) => Chitanta | undefined;
  filtered: boolean;
  actions: ReceiptActions;
}) {
  // The rows get actions that stay the same from one drawing to the next and call the page's latest ones.
  const latest = useRef(actions);
  latest.current = actions;
  const stable = useMemo<ReceiptActions>(
    () => ({
      onPreview: (r) => latest.current.onPreview(r),
      onDownload: (r) => latest.current.onDownload(r),
      onEdit: (r) => latest.current.onEdit(r),
      onCancel: (r) => latest.current.onCancel(r),
      onReactivate: (r) => latest.current.onReactivate(r),
      onDelete: (r) => latest.current.onDelete(r),
    }),
    [],
  );
  return (
    <div
      ref={box}
      style={LIST_BOX_STYLE}
      className="overflow-auto rounded-lg border border-gray-200 bg-white shadow-sm"
    >
      <table className="w-full text-left text-sm" data-testid="chitante-table">
        <thead className="sticky top-0 z-10 border-b border-gray-200 bg-gray-50 text-xs uppercase text-gray-500">
          <tr>
            <th className="px-3 py-2">Serie-Nr</th>
            <th className="px-3 py-2">Dată</th>
            <th className="px-3 py-2">Plătitor</th>
            <th className="px-3 py-2 text-right">Sumă</th>
            <th className="px-3 py-2">Mod plată</th>
            <th className="px-3 py-2">Nr. doc</th>
            <th className="px-3 py-2">Status</th>
            <th className="px-3 py-2">Acțiuni</th>
          </tr>
        </thead>
        <tbody>
          {loading ? (
            <tr>
              <td colSpan={8} className="px-3 py-4 text-center text-gray-500">
                Se încarcă...
              </td>
            </tr>
          ) : count === 0 ? (
            <tr>
              <td colSpan={8} className="px-3 py-4 text-center text-gray-500">
                {filtered
                  ? 'Nicio chitanță găsită pentru filtrele curente.'
                  : 'Nu există chitanțe. Emite prima chitanță.'}
              </td>
            </tr>
          ) : (
            <PagedBody
              view={view}
              columns={8}
              rowAt={rowAt}
              render={(r, _index, measure) => <ReceiptRow key={r.id} r={r} measure={measure} actions={stable} />}
            />
          )}
        </tbody>
      </table>
    </div>
  );
}
