import type { RefObject } from 'react';
import type { AnafMessage } from '../../api/types';
import { formatMoney } from '../../lib/money';
import { LIST_BOX_STYLE, PagedBody } from '../../lib/VirtualBody';
import type { useVirtualRows } from '../../lib/virtualRows';
import { formatStampRo } from '../../lib/dates';
import { isUndownloaded, messageCurrency } from './messageRules';

export interface PartyColumns {
  name: [string, (m: AnafMessage) => string | null];
  cui: [string, (m: AnafMessage) => string | null];
}

export interface RowActions {
  view: (m: AnafMessage, which: 'xml' | 'pdf') => void;
  download: (m: AnafMessage) => void;
  generatePdf: (m: AnafMessage) => void;
  remove: (m: AnafMessage) => void;
}

const btn = 'rounded px-2 py-1 text-xs font-medium disabled:opacity-50';

/** The messages of one kind: number, date, the two party columns, value and the row's actions. */
export function MessagesTable({
  rowAt,
  party,
  busyRow,
  locked,
  actions,
  box,
  view,
  hidden,
}: {
  /** The message at an index of the list, or undefined while its page is on the way. */
  rowAt: (index: number) => AnafMessage | undefined;
  /** The scroll box and its window of drawn rows. */
  box: RefObject<HTMLDivElement | null>;
  view: ReturnType<typeof useVirtualRows>;
  hidden: boolean;
  party: PartyColumns;
  busyRow: number | null;
  /** A bulk download or a row's action runs: the changing buttons wait. */
  locked: boolean;
  actions: RowActions;
}) {
  return (
    <div ref={box} hidden={hidden} style={LIST_BOX_STYLE} className="overflow-auto">
      <table className="w-full text-sm">
        <thead className="sticky top-0 z-10 bg-gray-50">
          <tr className="border-b text-left">
            <th className="py-2">Nr. Factură</th>
            <th>Data</th>
            <th>{party.name[0]}</th>
            <th>{party.cui[0]}</th>
            <th className="text-right">Valoare</th>
            <th className="text-center">Acțiuni</th>
          </tr>
        </thead>
        <tbody>
          <PagedBody
            view={view}
            columns={6}
            rowAt={rowAt}
            render={(m, _index, measure) => (
              <tr
                key={m.id}
                ref={measure}
                data-message-id={m.id}
                className={`border-b ${busyRow === m.id ? 'bg-yellow-50' : ''}`}
              >
                <td className="py-2">{m.numar_factura ?? m.id_factura ?? '-'}</td>
                <td className="whitespace-nowrap">{formatStampRo(m.data_factura ?? m.data_creare)}</td>
                <td>{party.name[1](m) ?? '-'}</td>
                <td>{party.cui[1](m) ?? '-'}</td>
                <td className="text-right">{m.valoare != null ? formatMoney(m.valoare, messageCurrency(m)) : '-'}</td>
                <td className="space-x-1 whitespace-nowrap text-center">
                  {busyRow === m.id ? (
                    <span className="text-xs text-gray-600">Se descarcă...</span>
                  ) : (
                    <>
                      {m.xml_path && (
                        <button
                          type="button"
                          title="Vizualizează factura în aplicație"
                          className={`${btn} bg-indigo-100 text-indigo-800`}
                          onClick={() => actions.view(m, 'xml')}
                        >
                          Vizualizează
                        </button>
                      )}
                      {m.pdf_path && (
                        <button
                          type="button"
                          title="Deschide PDF"
                          className={`${btn} bg-green-100 text-green-800`}
                          onClick={() => actions.view(m, 'pdf')}
                        >
                          PDF
                        </button>
                      )}
                      {m.xml_path && !m.pdf_path && (
                        <button
                          type="button"
                          title="Generează PDF din XML via ANAF"
                          disabled={locked}
                          className={`${btn} bg-orange-100 text-orange-800`}
                          onClick={() => actions.generatePdf(m)}
                        >
                          Generează PDF
                        </button>
                      )}
                      <button
                        type="button"
                        disabled={locked}
                        className={`${btn} bg-blue-600 text-white`}
                        onClick={() => actions.download(m)}
                      >
                        {isUndownloaded(m) ? 'Descarcă' : 'Reîncarcă'}
                      </button>
                      <button
                        type="button"
                        title="Șterge din lista locală"
                        disabled={locked}
                        className={`${btn} bg-red-100 text-red-700`}
                        onClick={() => actions.remove(m)}
                      >
                        Șterge
                      </button>
                    </>
                  )}
                </td>
              </tr>
            )}
          />
        </tbody>
      </table>
    </div>
  );
}
