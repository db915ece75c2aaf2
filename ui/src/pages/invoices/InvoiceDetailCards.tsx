import { useRef, type ReactNode } from 'react';
import { Link } from 'react-router-dom';
import type { Chitanta, Invoice, InvoiceLine } from '../../api/types';
import { formatDateRo } from '../../lib/dates';
import { formatMoney } from '../../lib/money';
import { formatNumberRo } from '../../lib/numbers';
import { StatusBadge } from '../../lib/StatusBadge';
import { UploadMark } from '../../lib/UploadMark';
import { wrapAnywhere } from '../../lib/controls';
import { computeVatBreakdown, vatCategoryLabel } from '../../lib/vat';
import { LIST_BOX_STYLE, VirtualBody } from '../../lib/VirtualBody';
import type { InvoiceFlags } from './detailRules';
import { NEEDS_CLIENT_HINT } from './listRules';

// The invoice detail's read-only parts: its title, its cards and the small pieces they are built of.

/**
 * The screen's cards are edged by a border, not a blurred shadow: a window that paints in software (no GPU) took
 * 150-300 ms of its main thread to blur the shadows around cards this large, at every repaint.
 */
export function Card({ title, className = '', children }: { title: string; className?: string; children: ReactNode }) {
  return (
    <div className={`rounded-lg border border-gray-200 bg-white p-4 ${className}`}>
      <h2 className="mb-3 font-semibold">{title}</h2>
      {children}
    </div>
  );
}

function Field({ label, tone, children }: { label: string; tone?: string; children: ReactNode }) {
  return (
    <div>
      <dt className="text-xs text-gray-500">{label}</dt>
      <dd className={tone}>{children}</dd>
    </div>
  );
}

function Row({ label, tone, children }: { label: string; tone?: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-2">
      <dt className="text-gray-600">{label}</dt>
      <dd className={tone}>{children}</dd>
    </div>
  );
}

/** The title: number, day and client, with the invoice's state at the right. */
export function InvoiceDetailHeader({ invoice, cancelled }: { invoice: Invoice; cancelled: boolean }) {
  return (
    <header className="flex items-start justify-between gap-4">
      {/* The client's name may be one long word: it breaks inside the page instead of widening it. */}
      <div className={`flex min-w-0 items-start gap-3 ${wrapAnywhere}`}>
        <Link to="/facturi" aria-label="Înapoi la facturi" className="mt-1 text-xl text-gray-500 hover:text-gray-800">
          ←
        </Link>
        <div className="min-w-0">
          <h1 className="text-2xl font-bold">
            Factură {invoice.seria}
            {invoice.numar}
          </h1>
          <p className="text-sm text-gray-600">
            {formatDateRo(invoice.data_emitere)}
            {invoice.partener_denumire ? ` — ${invoice.partener_denumire}` : ''}
          </p>
        </div>
      </div>
      <div data-testid="invoice-state" className="shrink-0">
        {cancelled ? (
          <span className="rounded-full bg-red-100 px-2 py-0.5 text-xs font-medium text-red-800">Anulată</span>
        ) : (
          <>
            <StatusBadge status={invoice.status_depunere} />
            <UploadMark invoice={invoice} />
          </>
        )}
      </div>
    </header>
  );
}

/** The invoice's own facts: number, days, client, currency, remarks and, once cancelled, why and when. */
export function InvoiceFactsCard({ invoice, flags }: { invoice: Invoice; flags: InvoiceFlags }) {
  const { cancelled } = flags;
  return (
    <Card title="Detalii factură" className="lg:col-span-2">
      <dl className="grid grid-cols-2 gap-x-4 gap-y-2 text-sm">
        <Field label="Serie / Număr">
          {invoice.seria}
          {invoice.numar}
        </Field>
        <Field label="Data emiterii">{formatDateRo(invoice.data_emitere)}</Field>
        <Field label="Data scadenței">{formatDateRo(invoice.data_scadenta)}</Field>
        <Field label="Client" tone={wrapAnywhere}>
          {flags.needsClient && flags.editable ? (
            <span data-testid="needs-client" className="text-amber-700">
              {NEEDS_CLIENT_HINT}{' '}
              <Link to={`/factura/${invoice.id}/editare`} className="font-medium underline">
                Alegeți clientul
              </Link>
            </span>
          ) : (
            invoice.partener_denumire || '-'
          )}
        </Field>
        <Field label="Monedă">{invoice.moneda}</Field>
        {invoice.observatii && (
          <Field label="Observații">
            <span className="whitespace-pre-line">{invoice.observatii}</span>
          </Field>
        )}
        {cancelled && (
          <>
            <Field label="Motiv anulare" tone="text-red-700">
              {invoice.motiv_anulare || '-'}
            </Field>
            <Field label="Data anulare" tone="text-red-700">
              {invoice.data_anulare ? formatDateRo(invoice.data_anulare.slice(0, 10)) : '-'}
            </Field>
          </>
        )}
      </dl>
    </Card>
  );
}

/** The sums, what was paid of them and where the invoice stands with the tax authority. */
export function InvoiceTotalsCard({
  invoice,
  lines,
  flags,
  vatShown,
}: {
  invoice: Invoice;
  lines: InvoiceLine[];
  flags: InvoiceFlags;
  vatShown: boolean;
}) {
  const money = (amount: number) => formatMoney(amount, invoice.moneda);
  const groups = computeVatBreakdown(lines);
  const paidShare = invoice.total > 0 ? Math.min(100, (flags.paid / invoice.total) * 100) : 0;
  return (
    <Card title="Totaluri">
      <dl className="space-y-1 text-sm" data-testid="invoice-totals-card">
        {vatShown && (
          <>
            <Row label="Subtotal">{money(invoice.total_fara_tva)}</Row>
            {groups.map((g) => (
              <Row key={g.cota} label={g.label}>
                {money(g.valoareTva)}
              </Row>
            ))}
          </>
        )}
        <div className={vatShown ? 'border-t border-gray-200 pt-1 font-semibold' : 'font-semibold'}>
          <Row label="Total">{money(invoice.total)}</Row>
        </div>
        <Row label="Încasat" tone={flags.fullyPaid ? 'text-green-700' : undefined}>
          {money(flags.paid)}
        </Row>
        {!flags.fullyPaid && flags.remaining > 0 && (
          <Row label="Rest de plată" tone="text-red-700">
            {money(flags.remaining)}
          </Row>
        )}
        {invoice.total > 0 && (
          <div className="h-2 w-full overflow-hidden rounded bg-gray-200">
            <div
              className={`h-2 ${flags.fullyPaid ? 'bg-green-500' : 'bg-blue-500'}`}
              style={{ width: `${paidShare}%` }}
            />
          </div>
        )}
        <div className="border-t border-gray-200 pt-1" />
        <Row label="Status SPV">
          <StatusBadge status={invoice.status_depunere} />
          <UploadMark invoice={invoice} />
        </Row>
        {invoice.index_incarcare && (
          <Row label="Index încărcare">
            <span className="font-mono">{invoice.index_incarcare}</span>
          </Row>
        )}
        {invoice.execution_status && (
          <Row label="Stare execuție" tone={invoice.execution_status === 'ok' ? 'text-green-700' : 'text-red-700'}>
            {invoice.execution_status}
          </Row>
        )}
        {invoice.xml_path && (
          <Row label="XML" tone="text-green-700">
            Generat
          </Row>
        )}
      </dl>
    </Card>
  );
}

export function InvoiceLinesCard({
  lines,
  currency,
  vatShown,
}: {
  lines: InvoiceLine[];
  currency: string;
  vatShown: boolean;
}) {
  const box = useRef<HTMLDivElement>(null);
  if (lines.length === 0) return null;
  const money = (amount: number) => formatMoney(amount, currency);
  // An invoice of hundreds of lines draws only those in its box: drawing them all held the window for a third of a
  // second before it showed anything.
  return (
    <Card title={`Linii factură (${lines.length})`}>
      <div ref={box} style={LIST_BOX_STYLE} className="overflow-auto">
        <table className="w-full text-sm" data-testid="invoice-lines">
          <thead className="sticky top-0 z-10 bg-white">
            <tr className="border-b border-gray-200 text-left text-xs text-gray-600">
              <th className="px-2 py-1">#</th>
              <th className="px-2 py-1">Denumire</th>
              <th className="px-2 py-1 text-right">Cant.</th>
              <th className="px-2 py-1">UM</th>
              <th className="px-2 py-1 text-right">Preț unitar</th>
              {vatShown && <th className="px-2 py-1 text-right">TVA</th>}
              <th className="px-2 py-1 text-right">Valoare</th>
              {vatShown && <th className="px-2 py-1 text-right">TVA linie</th>}
            </tr>
          </thead>
          <tbody>
            <VirtualBody
              box={box}
              items={lines}
              estimate={29}
              render={(l, i, measure) => (
                <tr key={l.id} ref={measure} className="border-b border-gray-100">
                  <td className="px-2 py-1">{i + 1}</td>
                  <td className="px-2 py-1 [overflow-wrap:anywhere]">{l.denumire}</td>
                  <td className="px-2 py-1 text-right">{formatNumberRo(l.cantitate, 0)}</td>
                  <td className="px-2 py-1 [overflow-wrap:anywhere]">{l.um}</td>
                  <td className="px-2 py-1 text-right">{money(l.pret_unitar)}</td>
                  {vatShown && <td className="px-2 py-1 text-right">{vatCategoryLabel(l.cota_tva)}</td>}
                  <td className="px-2 py-1 text-right">{money(l.valoare_linie)}</td>
                  {vatShown && <td className="px-2 py-1 text-right">{money(l.valoare_tva)}</td>}
                </tr>
              )}
            />
          </tbody>
        </table>
      </div>
    </Card>
  );
}

/** The receipts issued for the invoice, cancelled ones included. */
export function InvoiceReceiptsCard({ receipts }: { receipts: Chitanta[] }) {
  if (receipts.length === 0) return null;
  return (
    <Card title={`Chitanțe emise (${receipts.length})`}>
      <table className="w-full text-sm" data-testid="invoice-receipts">
        <thead>
          <tr className="border-b border-gray-200 text-left text-xs text-gray-600">
            <th className="px-2 py-1">Serie/Nr</th>
            <th className="px-2 py-1">Data</th>
            <th className="px-2 py-1">Plătitor</th>
            <th className="px-2 py-1 text-right">Sumă</th>
            <th className="px-2 py-1">Mod plată</th>
            <th className="px-2 py-1">Status</th>
          </tr>
        </thead>
        <tbody>
          {receipts.map((r) => (
            <tr key={r.id} className="border-b border-gray-100">
              <td className="px-2 py-1">
                {r.serie}
                {r.numar}
              </td>
              <td className="px-2 py-1">{formatDateRo(r.data_emitere)}</td>
              <td className="px-2 py-1 [overflow-wrap:anywhere]">{r.platitor}</td>
              <td className="px-2 py-1 text-right">{formatMoney(r.suma, r.moneda)}</td>
              <td className="px-2 py-1">{r.mod_plata}</td>
              <td className="px-2 py-1">
                {r.status === 'anulata' ? (
                  <span className="text-red-700">Anulată</span>
                ) : (
                  <span className="text-green-700">Activă</span>
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </Card>
  );
}
