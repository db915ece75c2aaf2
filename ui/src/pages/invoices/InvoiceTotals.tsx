import { formatMoney } from '../../lib/money';
import { computeVatBreakdown, type VatLine } from '../../lib/vat';

/** The VAT breakdown and totals of the editor's lines, as the core will store them. */
export function InvoiceTotals({
  lines,
  currency = 'RON',
  vatShown = true,
}: {
  lines: readonly VatLine[];
  currency?: string;
  vatShown?: boolean;
}) {
  const groups = computeVatBreakdown(lines);
  const base = groups.reduce((sum, g) => sum + g.bazaImpozabila, 0);
  const vat = vatShown ? groups.reduce((sum, g) => sum + g.valoareTva, 0) : 0;
  const money = (amount: number) => formatMoney(amount, currency);

  if (!vatShown) {
    return (
      <table data-testid="invoice-totals" className="ml-auto text-sm">
        <tbody>
          <tr className="font-bold">
            <td className="px-3 py-1">Total de plată</td>
            <td className="px-3 py-1 text-right">{money(base)}</td>
          </tr>
        </tbody>
      </table>
    );
  }
  return (
    <table data-testid="invoice-totals" className="ml-auto min-w-[24rem] text-sm">
      <thead>
        <tr className="border-b border-gray-300 text-left text-xs text-gray-600">
          <th className="px-3 py-1">Cota TVA</th>
          <th className="px-3 py-1 text-right">Bază impozabilă</th>
          <th className="px-3 py-1 text-right">TVA</th>
        </tr>
      </thead>
      <tbody>
        {groups.map((g) => (
          <tr key={g.cota}>
            <td className="px-3 py-1">{g.label}</td>
            <td className="px-3 py-1 text-right">{money(g.bazaImpozabila)}</td>
            <td className="px-3 py-1 text-right">{money(g.valoareTva)}</td>
          </tr>
        ))}
      </tbody>
      <tfoot>
        <tr className="border-t border-gray-300 font-medium">
          <td className="px-3 py-1">Total</td>
          <td className="px-3 py-1 text-right">{money(base)}</td>
          <td className="px-3 py-1 text-right">{money(vat)}</td>
        </tr>
        <tr className="font-bold">
          <td className="px-3 py-1" colSpan={2}>
            Total de plată
          </td>
          <td className="px-3 py-1 text-right">{money(base + vat)}</td>
        </tr>
      </tfoot>
    </table>
  );
}
