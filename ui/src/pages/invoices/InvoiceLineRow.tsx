import type { UnitateMasura } from '../../api/types';
import { ArticleAutocomplete, articleVatCode, UnitAutocomplete } from '../../lib/Autocomplete';
import { formatMoney } from '../../lib/money';
import { NumberField } from '../../lib/NumberField';
import { formatNumberInput } from '../../lib/numbers';
import { lineValue, lineVat, vatCodeOptions } from '../../lib/vat';
import { numberOf, PRICE_DECIMALS, priceRules, quantityRules, type EditorLine } from './editorRules';

const cellInput = 'w-full rounded border border-gray-300 px-2 py-1 text-sm';

export type LineField = keyof EditorLine;

/** One editable line of the invoice editor. */
export function InvoiceLineRow({
  index,
  line,
  onChange,
  onRemove,
  vatShown,
  firmaId,
  units,
  currency,
}: {
  index: number;
  line: EditorLine;
  onChange: (index: number, field: LineField, value: string) => void;
  onRemove: (index: number) => void;
  vatShown: boolean;
  /** The company whose articles the line's suggestion list offers. */
  firmaId: number;
  units: readonly UnitateMasura[];
  currency: string;
}) {
  const set = (field: LineField) => (value: string) => onChange(index, field, value);
  const value = lineValue(numberOf(line.cantitate), numberOf(line.pret_unitar));
  const vat = vatShown ? lineVat(value, line.cota_tva) : 0;
  const position = index + 1;

  return (
    <tr data-testid={`invoice-line-${position}`} className="border-b border-gray-100 align-top">
      <td className="px-2 py-1 text-gray-500">{position}</td>
      <td className="min-w-[16rem] px-2 py-1">
        <ArticleAutocomplete
          value={line.denumire}
          onChange={set('denumire')}
          firmaId={firmaId}
          placeholder="Denumire produs/serviciu"
          ariaLabel={`Denumire linia ${position}`}
          className={cellInput}
          onSelect={(article) => {
            onChange(index, 'denumire', article.denumire);
            onChange(index, 'um', article.um);
            onChange(index, 'pret_unitar', formatNumberInput(article.pret, 2, PRICE_DECIMALS));
            const code = articleVatCode(article);
            if (code !== null) onChange(index, 'cota_tva', code);
          }}
        />
      </td>
      <td className="w-32 px-2 py-1">
        {units.length > 0 ? (
          <UnitAutocomplete
            value={line.um}
            onChange={set('um')}
            units={units}
            ariaLabel={`UM linia ${position}`}
            className={cellInput}
            onSelect={(unit) => {
              onChange(index, 'um', unit.denumire);
              onChange(index, 'um_ubl', unit.cod);
            }}
          />
        ) : (
          <input
            type="text"
            value={line.um}
            aria-label={`UM linia ${position}`}
            className={cellInput}
            onChange={(e) => set('um')(e.target.value)}
          />
        )}
      </td>
      <td className="w-28 px-2 py-1">
        <NumberField
          {...quantityRules(position)}
          value={line.cantitate}
          ariaLabel={`Cantitate linia ${position}`}
          className={`${cellInput} text-right`}
          onChange={set('cantitate')}
        />
      </td>
      <td className="w-32 px-2 py-1">
        <NumberField
          {...priceRules(position)}
          value={line.pret_unitar}
          ariaLabel={`Preț unitar linia ${position}`}
          className={`${cellInput} text-right`}
          onChange={set('pret_unitar')}
        />
      </td>
      {vatShown && (
        <td className="w-40 px-2 py-1">
          <select
            value={line.cota_tva}
            aria-label={`Cotă TVA linia ${position}`}
            className={cellInput}
            onChange={(e) => set('cota_tva')(e.target.value)}
          >
            {vatCodeOptions.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
        </td>
      )}
      <td className="whitespace-nowrap px-2 py-1 text-right">{formatMoney(value, currency)}</td>
      {vatShown && <td className="whitespace-nowrap px-2 py-1 text-right">{formatMoney(vat, currency)}</td>}
      <td className="px-2 py-1 text-right">
        <button
          type="button"
          aria-label={`Șterge linia ${position}`}
          className="rounded px-2 py-0.5 text-red-600 hover:bg-red-50"
          onClick={() => onRemove(index)}
        >
          X
        </button>
      </td>
    </tr>
  );
}
