import { useEffect, useRef, type Dispatch, type SetStateAction } from 'react';
import { Link } from 'react-router-dom';
import type { Chitanta } from '../../api/types';
import { formatDateRo } from '../../lib/dates';
import { formatMoney } from '../../lib/money';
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

/** The small menu of a receipt's row; a click outside closes it. */
function RowMenu({
  receipt,
  onClose,
  onDownload,
  onEdit,
  onCancel,
  onReactivate,
  onDelete,
}: {
  receipt: Chitanta;
  onClose: () => void;
  onDownload: () => void;
  onEdit: () => void;
  onCancel: () => void;
  onReactivate: () => void;
  onDelete: () => void;
}) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const closeOutside = (event: MouseEvent) => {
      const target = event.target as Element | null;
      // The menu's own button toggles it itself.
      if (box.current?.contains(target) || target?.closest?.(`[data-menu-button="${receipt.id}"]`)) return;
      onClose();
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [onClose, receipt.id]);

  const item = (label: string, action: () => void, tone = 'text-gray-700') => (
    <button
      type="button"
      role="menuitem"
      onClick={() => {
        onClose();
        action();
      }}
      className={`block w-full px-3 py-1.5 text-left text-sm hover:bg-gray-50 ${tone}`}
    >
      {label}
    </button>
  );

  return (
    <div
      ref={box}
      role="menu"
      className="absolute right-0 z-30 mt-1 w-40 rounded border border-gray-200 bg-white py-1 shadow-lg"
    >
      {item('Descarcă PDF', onDownload)}
      {receipt.status === 'activa' ? (
        <>
          {item('Editare', onEdit)}
          {item('Anulează', onCancel, 'text-amber-700')}
        </>
      ) : (
        item('Reactivează', onReactivate, 'text-green-700')
      )}
      {item('Șterge', onDelete, 'text-red-700')}
    </div>
  );
}

export function ReceiptsTable({
  loading,
  receipts: shown,
  filtered,
  menuId,
  setMenuId,
  actions,
}: {
  loading: boolean;
  receipts: readonly Chitanta[];
  filtered: boolean;
  menuId: number | null;
  setMenuId: Dispatch<SetStateAction<number | null>>;
  actions: ReceiptActions;
}) {
  return (
    <div className="overflow-x-auto rounded-lg border border-gray-200 bg-white shadow-sm">
      <table className="w-full text-left text-sm" data-testid="chitante-table">
        <thead className="border-b border-gray-200 bg-gray-50 text-xs uppercase text-gray-500">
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
          ) : shown.length === 0 ? (
            <tr>
              <td colSpan={8} className="px-3 py-4 text-center text-gray-500">
                {filtered
                  ? 'Nicio chitanță găsită pentru filtrele curente.'
                  : 'Nu există chitanțe. Emite prima chitanță.'}
              </td>
            </tr>
          ) : (
            shown.map((r) => {
              const bank = r.serie === BANK_SERIES;
              const to = `/incasari/${r.id}`;
              const cancelled = r.status === 'anulata';
              return (
                <tr
                  key={r.id}
                  data-receipt={bank ? `BANCA #${r.numar}` : `${r.serie}-${r.numar}`}
                  className={`border-b border-gray-100 ${cancelled ? 'bg-red-50' : ''}`}
                >
                  <td className="px-3 py-2 font-medium">
                    <Link to={to} className="text-blue-700 hover:underline">
                      {bank ? `BANCA #${r.numar}` : `${r.serie}-${r.numar}`}
                    </Link>
                    {r.factura_serie !== null && (
                      <span
                        className="ml-1 text-xs text-gray-400"
                        title={`Factura ${r.factura_serie}-${r.factura_numar}`}
                      >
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
                    {bank && (
                      <span className="ml-1 rounded-full bg-indigo-100 px-2 py-0.5 text-xs text-indigo-800">Bancă</span>
                    )}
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
                      <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800">
                        Activă
                      </span>
                    )}
                  </td>
                  <td className="px-3 py-2">
                    <div className="relative flex gap-1">
                      <button
                        type="button"
                        title="Vizualizează PDF"
                        onClick={() => actions.onPreview(r)}
                        className={smallButton}
                      >
                        PDF
                      </button>
                      <button
                        type="button"
                        title="Mai multe acțiuni"
                        aria-label="Mai multe acțiuni"
                        data-menu-button={r.id}
                        onClick={() => setMenuId((m) => (m === r.id ? null : r.id))}
                        className={smallButton}
                      >
                        ⋮
                      </button>
                      {menuId === r.id && (
                        <RowMenu
                          receipt={r}
                          onClose={() => setMenuId(null)}
                          onDownload={() => actions.onDownload(r)}
                          onEdit={() => actions.onEdit(r)}
                          onCancel={() => actions.onCancel(r)}
                          onReactivate={() => actions.onReactivate(r)}
                          onDelete={() => actions.onDelete(r)}
                        />
                      )}
                    </div>
                  </td>
                </tr>
              );
            })
          )}
        </tbody>
      </table>
    </div>
  );
}
