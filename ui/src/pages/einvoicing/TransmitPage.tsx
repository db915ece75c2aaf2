import { useEffect, useRef, useState } from 'react';
import { Link } from 'react-router-dom';
import { errorText } from '../../api/invoke';
import { useCheckStatus, useDeleteInvoice, useGenerateXml, useUploadXml, useValidateXml } from '../../api/mutations';
import { useInvoicePages } from '../../api/queries';
import type { Invoice } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { formatDateRo } from '../../lib/dates';
import { formatMoney } from '../../lib/money';
import { RowMenu } from '../../lib/RowMenu';
import { RowLink, useRowLinks } from '../../lib/rowLinks';
import { StatusBadge } from '../../lib/StatusBadge';
import { LIST_BOX_STYLE, PagedBody } from '../../lib/VirtualBody';
import { usePagedRows } from '../../lib/virtualRows';
import { useAppStore } from '../../shell/store';
import { failure, InfoBanner, NO_BANNER, notice, type Banner } from './InfoBanner';
import { refusalText } from '../../lib/refusals';
import { anafErrorText } from '../../lib/anafErrors';
import { ADD_COMPANY_STATE } from '../../shell/NoActiveCompany';
import { validationText } from '../../lib/validationText';
import { offersTransmit, transmitMenuEntries, type TransmitMenuEntry } from './transmitRules';
import { buttonClass, primaryButton } from '../../lib/controls';
import {
  isSending,
  modeChangedText,
  NOT_SENT,
  SENDING_LABEL,
  sendOnce,
  uploadInMode,
  uploadNotice,
  useRefreshWhileSending,
  useSendingIds,
} from '../../lib/uploadGuard';
import { UploadMark } from '../../lib/UploadMark';
import { useBackgroundNotice } from '../../lib/BackgroundNotice';

/** What the screen lists: neither cancelled nor accepted, the oldest first (the core keeps the list's order within a day). */
const TO_TRANSMIT = { status: 'de_transmis', sort: 'data_emitere', direction: 'asc' } as const;

/** `anyMode`: told even when the company's mode changed meanwhile, since it says what that change did. */
type Outcome = Banner & { anyMode?: boolean };
type Action = (invoice: Invoice) => Promise<Outcome | null>;

/** The invoices not yet accepted by the tax authority, each sent in one action or step by step. */
export function TransmitPage() {
  const company = useAppStore((s) => s.activeCompany);
  const firmaId = company?.id;
  const box = useRef<HTMLDivElement>(null);
  const rowLinks = useRowLinks();
  const {
    view,
    pages: invoices,
    matching,
  } = usePagedRows(box, { estimate: 41 }, (start, end) => useInvoicePages(firmaId, TO_TRANSMIT, start, end));
  const [message, setMessage] = useState<Banner>(NO_BANNER);
  // Rows whose action runs: their buttons wait, so one click never becomes two uploads of the same invoice.
  const [busy, setBusy] = useState<ReadonlySet<number>>(new Set());
  const activeId = useRef(firmaId);
  activeId.current = firmaId;
  const activeMode = useRef(company?.mod_test);
  activeMode.current = company?.mod_test;
  // A message belongs to the company and environment whose invoice it tells of.
  useEffect(() => setMessage(NO_BANNER), [firmaId, company?.mod_test]);

  const sendingIds = useSendingIds();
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
    const forMode = company.mod_test;
    setBusy((s) => new Set(s).add(invoice.id));
    try {
      const text = await action(invoice);
      if (text === null || activeId.current !== forCompany) return;
      // The screen may have been drawn afresh for the new mode: what the switch did is told above any screen.
      if (text.anyMode) useBackgroundNotice.getState().show({ text: text.text, tone: text.tone });
      else if (activeMode.current === forMode) setMessage(text);
    } finally {
      setBusy((s) => {
        const next = new Set(s);
        next.delete(invoice.id);
        return next;
      });
    }
  };

  const attempt = async (prefix: string, body: () => Promise<Outcome>): Promise<Outcome> => {
    try {
      return await body();
    } catch (e) {
      return failure(anafErrorText(prefix + refusalText(e)));
    }
  };

  /**
   * A send of the invoice in the mode shown now: one at a time from this window (every screen shows it busy), and an
   * invoice whose earlier upload got no answer only after the user says "Da".
   */
  const send = (
    inv: Invoice,
    prefix: string,
    body: (modTest: boolean, confirmed: boolean) => Promise<Outcome>,
  ): Promise<Outcome | null> => {
    const modTest = Boolean(company.mod_test);
    return sendOnce(
      inv,
      (confirmed) => attempt(prefix, () => body(modTest, confirmed)),
      () => notice(NOT_SENT),
    ).then((outcome) => outcome ?? null);
  };

  const actions: Record<TransmitMenuEntry | 'transmit', Action> = {
    generate: (inv) =>
      attempt('Eroare: ', async () => notice('XML generat: ' + (await generateXml.mutateAsync(inv.id)))),
    validate: (inv) =>
      attempt('Eroare validare: ', async () => {
        const r = await validateXml.mutateAsync(inv.xml_path as string);
        return notice(r.valid ? 'XML valid!' : 'Invalid: ' + validationText(r.message));
      }),
    upload: (inv) =>
      send(inv, 'Eroare upload: ', async (modTest, confirmed) => {
        const said = uploadNotice(
          await uploadInMode(uploadXml.mutateAsync, inv, modTest, confirmed),
          'Încărcat! Index: ',
        );
        return (said.error ? failure : notice)(said.text);
      }),
    status: (inv) =>
      attempt('Eroare verificare: ', async () => {
        const r = await checkStatus.mutateAsync({
          indexIncarcare: inv.index_incarcare as string,
          firmaId: firmaId as number,
        });
        return notice('Stare: ' + (r.execution_status ?? ''));
      }),
    edit: async () => null,
    delete: async (inv) => {
      const yes = await confirmAction('Ești sigur că vrei să ștergi această factură?', 'Confirmare ștergere');
      if (!yes) return null;
      return attempt('Eroare: ', async () => {
        await deleteInvoice.mutateAsync(inv.id);
        return notice('Factură ștearsă.');
      });
    },
    transmit: (inv) =>
      send(inv, 'Eroare: ', async (modTest, confirmed) => {
        let path = inv.xml_path;
        if (!path) {
          path = await generateXml.mutateAsync(inv.id);
          if (activeId.current === inv.firma_id) setMessage(notice('XML generat. Se validează...'));
        }
        const v = await validateXml.mutateAsync(path);
        if (!v.valid) return notice('Validare eșuată: ' + validationText(v.message));
        // The mode shown at the press is the one the invoice goes to; a switch meanwhile sends nothing.
        if (activeId.current === inv.firma_id && Boolean(activeMode.current) !== modTest)
          return { ...failure(modeChangedText(Boolean(activeMode.current))), anyMode: true };
        const said = uploadNotice(
          await uploadInMode(uploadXml.mutateAsync, inv, modTest, confirmed),
          'Transmis cu succes! Index: ',
          'Eroare transmitere: ',
        );
        return (said.error ? failure : notice)(said.text);
      }),
  };

  return (
    <section data-screen="TransmitPage" className="space-y-4">
      <div className="flex items-center justify-between">
        <h1 className="text-2xl font-bold">Transmitere facturi</h1>
        <Link to="/factura/noua" className={primaryButton}>
          + Factură nouă
        </Link>
      </div>
      <InfoBanner text={message.text} tone={message.tone} firmaId={firmaId} onClose={() => setMessage(NO_BANNER)} />
      {invoices.isLoading ? (
        <p>Se încarcă...</p>
      ) : invoices.error ? (
        <p role="alert" className="text-red-700">
          Nu s-au putut încărca facturile: {errorText(invoices.error)}
        </p>
      ) : matching === 0 ? (
        <p>Nu există facturi de transmis. Toate facturile au fost depuse.</p>
      ) : null}
      <div
        ref={box}
        hidden={invoices.isLoading || Boolean(invoices.error) || matching === 0}
        style={LIST_BOX_STYLE}
        className="overflow-auto"
      >
        <table className="w-full text-sm" aria-rowcount={matching} onClick={rowLinks}>
          <thead className="sticky top-0 z-10 bg-gray-50">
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
            <PagedBody
              view={view}
              columns={6}
              rowAt={invoices.rowAt}
              render={(inv, _index, measure) => (
                <TransmitRow
                  key={inv.id}
                  invoice={inv}
                  rowRef={measure}
                  busy={busy.has(inv.id) || isSending(inv, sendingIds)}
                  onAction={(entry) => void run(inv, actions[entry])}
                />
              )}
            />
          </tbody>
        </table>
      </div>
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
  rowRef,
}: {
  invoice: Invoice;
  busy: boolean;
  onAction: (entry: TransmitMenuEntry | 'transmit') => void;
  rowRef?: (row: HTMLElement | null) => void;
}) {
  const entries = transmitMenuEntries(invoice);
  const sending = isSending(invoice, useSendingIds());
  useRefreshWhileSending(Boolean(invoice.incarcare_in_curs));
  const item = 'block w-full px-4 py-2 text-left text-sm hover:bg-gray-100 disabled:text-gray-400';

  return (
    <tr ref={rowRef} className="border-b" data-invoice-id={invoice.id}>
      <td className="py-2">
        <RowLink to={`/factura/${invoice.id}`} className="text-blue-600 hover:underline">
          {invoice.seria}
          {invoice.numar}
        </RowLink>
      </td>
      <td>{formatDateRo(invoice.data_emitere)}</td>
      <td className="max-w-[16rem] truncate" title={invoice.partener_denumire ?? undefined}>
        {invoice.partener_denumire ?? '-'}
      </td>
      <td className="text-right">{formatMoney(invoice.total, invoice.moneda)}</td>
      <td className="text-center">
        <StatusBadge status={invoice.status_depunere} />
        <UploadMark invoice={invoice} />
      </td>
      <td className="text-center whitespace-nowrap">
        <button
          type="button"
          disabled={busy || !offersTransmit(invoice)}
          onClick={() => onAction('transmit')}
          className={buttonClass('primary', 'sm')}
        >
          {sending ? SENDING_LABEL : invoice.index_incarcare ? 'Re-transmite' : 'Transmite'}
        </button>
        <RowMenu
          label="Acțiuni"
          button="⋮"
          disabled={busy}
          widthClass="w-[180px]"
          buttonClassName="ml-1 rounded px-2 py-1 text-gray-600 hover:bg-gray-100 disabled:opacity-50"
        >
          {(close) =>
            entries.map((entry) =>
              entry === 'edit' ? (
                <Link
                  key={entry}
                  role="menuitem"
                  to={`/factura/${invoice.id}/editare`}
                  onClick={close}
                  className={item}
                >
                  Editare
                </Link>
              ) : entry === 'delete' ? (
                <div key={entry}>
                  <hr className="my-1" />
                  <button
                    type="button"
                    role="menuitem"
                    className={`${item} text-red-600`}
                    onClick={() => {
                      close();
                      onAction(entry);
                    }}
                  >
                    Șterge
                  </button>
                </div>
              ) : (
                <button
                  key={entry}
                  type="button"
                  role="menuitem"
                  className={item}
                  onClick={() => {
                    close();
                    onAction(entry);
                  }}
                >
                  {MENU_LABELS[entry](invoice)}
                </button>
              ),
            )
          }
        </RowMenu>
      </td>
    </tr>
  );
}
