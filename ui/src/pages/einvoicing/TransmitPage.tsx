import { useEffect, useRef, useState } from 'react';
import { Link } from 'react-router-dom';
import { errorText } from '../../api/invoke';
import { useCheckStatus, useDeleteInvoice, useGenerateXml, useUploadXml, useValidateXml } from '../../api/mutations';
import { useInvoices } from '../../api/queries';
import type { Invoice } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { formatDateRo } from '../../lib/dates';
import { formatMoney } from '../../lib/money';
import { StatusBadge } from '../../lib/StatusBadge';
import { useAppStore } from '../../shell/store';
import { InfoBanner } from './InfoBanner';
import { invoicesToTransmit, offersTransmit, transmitMenuEntries, type TransmitMenuEntry } from './transmitRules';
import { ADD_COMPANY_STATE } from '../../shell/NoActiveCompany';

type Action = (invoice: Invoice) => Promise<string | null>;

/** The invoices not yet accepted by the tax authority, each sent in one action or step by step. */
export function TransmitPage() {
  const company = useAppStore((s) => s.activeCompany);
  const firmaId = company?.id;
  const invoices = useInvoices(firmaId);
  const [message, setMessage] = useState('');
  // Rows whose action runs: their buttons wait, so one click never becomes two uploads of the same invoice.
  const [busy, setBusy] = useState<ReadonlySet<number>>(new Set());
  const activeId = useRef(firmaId);
  activeId.current = firmaId;

  const generateXml = useGenerateXml();
  const validateXml = useValidateXml();
  const uploadXml = useUploadXml();
  const checkStatus = useCheckStatus();
  const deleteInvoice = useDeleteInvoice();

  if (!company) {
    return (
      <section data-screen="TransmitPage" className="space-y-2">
        <p>Selectează o firmă din header pentru a începe.</p>
        <Link to="/setari" state={ADD_COMPANY_STATE} className="text-blue-600 hover:underline">
          Adaugă o firmă nouă
        </Link>
      </section>
    );
  }

  const run = async (invoice: Invoice, action: Action) => {
    if (busy.has(invoice.id)) return;
    const forCompany = firmaId;
    setBusy((s) => new Set(s).add(invoice.id));
    try {
      const text = await action(invoice);
      if (text !== null && activeId.current === forCompany) setMessage(text);
    } finally {
      setBusy((s) => {
        const next = new Set(s);
        next.delete(invoice.id);
        return next;
      });
    }
  };

  const attempt = async (prefix: string, body: () => Promise<string>): Promise<string> => {
    try {
      return await body();
    } catch (e) {
      return prefix + errorText(e);
    }
  };

  const actions: Record<TransmitMenuEntry | 'transmit', Action> = {
    generate: (inv) => attempt('Eroare: ', async () => 'XML generat: ' + (await generateXml.mutateAsync(inv.id))),
    validate: (inv) =>
      attempt('Eroare validare: ', async () => {
        const r = await validateXml.mutateAsync(inv.xml_path as string);
        return r.valid ? 'XML valid!' : 'Invalid: ' + r.message;
      }),
    upload: (inv) =>
      attempt('Eroare upload: ', async () => {
        const r = await uploadXml.mutateAsync(inv.id);
        return r.success ? 'Încărcat! Index: ' + (r.index_incarcare ?? '') : r.message;
      }),
    status: (inv) =>
      attempt('Eroare verificare: ', async () => {
        const r = await checkStatus.mutateAsync({
          indexIncarcare: inv.index_incarcare as string,
          firmaId: firmaId as number,
        });
        return 'Stare: ' + (r.execution_status ?? '');
      }),
    edit: async () => null,
    delete: async (inv) => {
      const yes = await confirmAction('Ești sigur că vrei să ștergi această factură?', 'Confirmare ștergere');
      if (!yes) return null;
      return attempt('Eroare: ', async () => {
        await deleteInvoice.mutateAsync(inv.id);
        return 'Factură ștearsă.';
      });
    },
    transmit: (inv) =>
      attempt('Eroare: ', async () => {
        let path = inv.xml_path;
        if (!path) {
          path = await generateXml.mutateAsync(inv.id);
          if (activeId.current === inv.firma_id) setMessage('XML generat. Se validează...');
        }
        const v = await validateXml.mutateAsync(path);
        if (!v.valid) return 'Validare eșuată: ' + v.message;
        const r = await uploadXml.mutateAsync(inv.id);
        return r.success
          ? 'Transmis cu succes! Index: ' + (r.index_incarcare ?? '')
          : 'Eroare transmitere: ' + r.message;
      }),
  };

  const rows = invoices.data ? invoicesToTransmit(invoices.data) : [];

  return (
    <section data-screen="TransmitPage" className="space-y-4">
      <div className="flex items-center justify-between">
        <h1 className="text-2xl font-bold">Transmitere facturi</h1>
        <Link
          to="/factura/noua"
          className="rounded bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-700"
        >
          + Factură nouă
        </Link>
      </div>
      <InfoBanner text={message} onClose={() => setMessage('')} />
      {invoices.isPending ? (
        <p>Se încarcă...</p>
      ) : invoices.isError ? (
        <p role="alert" className="text-red-700">
          Nu s-au putut încărca facturile: {errorText(invoices.error)}
        </p>
      ) : rows.length === 0 ? (
        <p>Nu există facturi de transmis. Toate facturile au fost depuse.</p>
      ) : (
        <table className="w-full text-sm">
          <thead>
            <tr className="border-b text-left">
              <th className="py-2">Serie/Nr</th>
              <th>Data</th>
              <th>Client</th>
              <th className="text-right">Total</th>
              <th className="text-center">Status</th>
              <th className="text-center">Acțiuni</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((inv) => (
              <TransmitRow
                key={inv.id}
                invoice={inv}
                busy={busy.has(inv.id)}
                onAction={(entry) => void run(inv, actions[entry])}
              />
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

const MENU_LABELS: Record<Exclude<TransmitMenuEntry, 'edit' | 'delete'>, (inv: Invoice) => string> = {
  generate: () => 'Generare XML',
  validate: () => 'Validare XML',
  upload: (inv) => (inv.index_incarcare ? 'Re-upload ANAF' : 'Upload ANAF'),
  status: () => 'Verificare stare',
};

function TransmitRow({
  invoice,
  busy,
  onAction,
}: {
  invoice: Invoice;
  busy: boolean;
  onAction: (entry: TransmitMenuEntry | 'transmit') => void;
}) {
  const [menuAt, setMenuAt] = useState<{ top: number; left: number } | null>(null);
  const dots = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!menuAt) return;
    const close = (e: MouseEvent) => {
      const target = e.target as Node;
      if (!menu.current?.contains(target) && !dots.current?.contains(target)) setMenuAt(null);
    };
    document.addEventListener('mousedown', close);
    return () => document.removeEventListener('mousedown', close);
  }, [menuAt]);

  const toggleMenu = () => {
    if (menuAt) return setMenuAt(null);
    const box = dots.current?.getBoundingClientRect();
    if (box) setMenuAt({ top: box.bottom + 4, left: box.right - 180 });
  };
  const choose = (entry: TransmitMenuEntry) => {
    setMenuAt(null);
    onAction(entry);
  };
  const entries = transmitMenuEntries(invoice);
  const item = 'block w-full px-4 py-2 text-left text-sm hover:bg-gray-100 disabled:text-gray-400';

  return (
    <tr className="border-b" data-invoice-id={invoice.id}>
      <td className="py-2">
        <Link to={`/factura/${invoice.id}`} className="text-blue-600 hover:underline">
          {invoice.seria}
          {invoice.numar}
        </Link>
      </td>
      <td>{formatDateRo(invoice.data_emitere)}</td>
      <td>{invoice.partener_denumire ?? '-'}</td>
      <td className="text-right">{formatMoney(invoice.total, invoice.moneda)}</td>
      <td className="text-center">
        <StatusBadge status={invoice.status_depunere} />
      </td>
      <td className="text-center whitespace-nowrap">
        <button
          type="button"
          disabled={busy || !offersTransmit(invoice)}
          onClick={() => onAction('transmit')}
          className="rounded bg-blue-600 px-3 py-1 text-xs font-medium text-white hover:bg-blue-700 disabled:opacity-50"
        >
          {invoice.index_incarcare ? 'Re-transmite' : 'Transmite'}
        </button>
        <button
          ref={dots}
          type="button"
          aria-label="Acțiuni"
          aria-expanded={menuAt !== null}
          disabled={busy}
          onClick={toggleMenu}
          className="ml-1 rounded px-2 py-1 text-gray-600 hover:bg-gray-100 disabled:opacity-50"
        >
          ⋮
        </button>
        {menuAt && (
          <div
            ref={menu}
            role="menu"
            style={{ position: 'fixed', top: menuAt.top, left: menuAt.left, width: 180 }}
            className="z-50 rounded border bg-white py-1 text-left shadow-lg"
          >
            {entries.map((entry) =>
              entry === 'edit' ? (
                <Link key={entry} role="menuitem" to={`/factura/${invoice.id}/editare`} className={item}>
                  Editare
                </Link>
              ) : entry === 'delete' ? (
                <div key={entry}>
                  <hr className="my-1" />
                  <button
                    type="button"
                    role="menuitem"
                    className={`${item} text-red-600`}
                    onClick={() => choose(entry)}
                  >
                    Șterge
                  </button>
                </div>
              ) : (
                <button key={entry} type="button" role="menuitem" className={item} onClick={() => choose(entry)}>
                  {MENU_LABELS[entry](invoice)}
                </button>
              ),
            )}
          </div>
        )}
      </td>
    </tr>
  );
}
