import type { CreateProformaLine, Proforma, ProformaLine, Serie } from '../../api/types';
import { readDateField, todayIso } from '../../lib/dates';
import { formatNumberInput, parseRomanianNumber, readNumberField } from '../../lib/numbers';
import { lineValue, round2, vatCodeOptions, type VatCodeOption } from '../../lib/vat';

// The proformas screen's rules, apart from the screen: the form's values, the lines sent to the core, the checks
// before a save, the next number a series proposes and the conversion panel's choices.

export const PROFORMA_CURRENCIES = ['RON', 'EUR', 'USD', 'GBP'] as const;

/** The VAT choices of a proforma line are an invoice line's. */
export const PROFORMA_VAT_CHOICES: readonly VatCodeOption[] = vatCodeOptions;

/** Unlike an invoice, a code outside the choices counts as 0 %, as the core computes a proforma. */
export function proformaVatRate(code: string): number {
  return PROFORMA_VAT_CHOICES.find((c) => c.value === code)?.rate ?? 0;
}

export const DEFAULT_UNIT = 'Bucată';

export interface ProformaFormLine {
  denumire: string;
  um: string;
  cantitate: string;
  pret_unitar: string;
  cota_tva: string;
}

export interface ProformaForm {
  partenerId: number | null;
  partnerSearch: string;
  serieId: number | null;
  numar: string;
  dataEmitere: string;
  dataScadenta: string;
  moneda: string;
  observatii: string;
  lines: ProformaFormLine[];
}

export const emptyProformaLine = (): ProformaFormLine => ({
  denumire: '',
  um: DEFAULT_UNIT,
  cantitate: '1',
  pret_unitar: '',
  cota_tva: '21',
});

/** A fresh form: the issue date is the day the form is reset, not the day the interface was loaded. */
export function emptyProformaForm(now: Date = new Date()): ProformaForm {
  return {
    partenerId: null,
    partnerSearch: '',
    serieId: null,
    numar: '',
    dataEmitere: todayIso(now),
    dataScadenta: '',
    moneda: 'RON',
    observatii: '',
    lines: [emptyProformaLine()],
  };
}

/** The number a series proposes: one above the highest used, or its start number while none was used. */
export function proposeNumber(serie: Pick<Serie, 'numar_curent' | 'numar_start'>): number {
  if (serie.numar_curent > 0) return serie.numar_curent + 1;
  return Math.max(serie.numar_start ?? 1, 1);
}

/** Quantities keep three decimals; prices the four the e-invoice of a converted proforma writes. */
export const QUANTITY_DECIMALS = 3;
export const PRICE_DECIMALS = 4;

/** A decimal as typed ("2,5", "2.5", "1.250,50"); NaN when it reads as nothing or is not a number. */
export function readDecimal(text: string): number {
  const reading = parseRomanianNumber(text);
  return reading.ok ? reading.value : Number.NaN;
}

/** The quantity a line is stored with: the number typed, 0 included; 1 while the field is left empty. */
function quantityOf(line: ProformaFormLine): number {
  if (line.cantitate.trim() === '') return 1;
  const quantity = readDecimal(line.cantitate);
  return Number.isFinite(quantity) ? quantity : 0;
}

/**
 * The line's value and VAT as the core will store them: the value rounded to the cent, the VAT of that rounded value
 * rounded again; the quantity is the one sent, and an unreadable field counts as 0.
 */
export function formLineAmounts(line: ProformaFormLine, vatPayer: boolean): { value: number; vat: number } {
  const price = readDecimal(line.pret_unitar);
  const value = lineValue(quantityOf(line), Number.isFinite(price) ? price : 0);
  return { value, vat: vatPayer ? round2(value * proformaVatRate(line.cota_tva)) : 0 };
}

/** The totals as the core stores them: the rounded line amounts added, each sum rounded, their sum rounded once more. */
export function formTotals(lines: readonly ProformaFormLine[], vatPayer: boolean) {
  let base = 0;
  let vat = 0;
  for (const line of lines) {
    const amounts = formLineAmounts(line, vatPayer);
    base += amounts.value;
    vat += amounts.vat;
  }
  base = round2(base);
  vat = round2(vat);
  return { base, vat, total: round2(base + vat) };
}

/**
 * The lines sent to the core: a line without a name is dropped; an empty quantity becomes 1, and a 0 typed is sent as
 * 0, as the screen shows it; a company that pays no VAT sends every line at "0".
 */
export function linesToSend(lines: readonly ProformaFormLine[], vatPayer: boolean): CreateProformaLine[] {
  return lines
    .filter((l) => l.denumire.trim() !== '')
    .map((l) => {
      const price = readDecimal(l.pret_unitar);
      return {
        denumire: l.denumire.trim(),
        um: l.um === '' ? DEFAULT_UNIT : l.um,
        cantitate: quantityOf(l),
        pret_unitar: Number.isFinite(price) ? price : 0,
        cota_tva: vatPayer ? l.cota_tva : '0',
      };
    });
}

/** A whole number above 0 as typed, or null. */
export function readPositiveNumber(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const n = Number(trimmed);
  return n > 0 && Number.isSafeInteger(n) ? n : null;
}

/**
 * A named line's quantity or price that does not read as a number: its message, or null. An empty quantity still
 * counts as 1 and an empty price as 0, as the form always allowed; a text typed there must be a number.
 */
export function proformaLineRefusal(lines: readonly ProformaFormLine[]): string | null {
  for (const [index, line] of lines.entries()) {
    if (line.denumire.trim() === '') continue;
    const position = index + 1;
    const checks = [
      readNumberField(line.cantitate, {
        label: `Cantitate linia ${position}`,
        maxDecimals: QUANTITY_DECIMALS,
        optional: true,
      }),
      readNumberField(line.pret_unitar, {
        label: `Preț unitar linia ${position}`,
        maxDecimals: PRICE_DECIMALS,
        optional: true,
      }),
    ];
    for (const reading of checks) if (!reading.ok) return reading.message;
  }
  return null;
}

/** The first failing check of a save, or null when the form may be sent. */
export function checkProformaForm(form: ProformaForm, series: readonly Serie[]): string | null {
  if (!series.some((s) => s.id === form.serieId)) return 'Selectează o serie de proformă.';
  if (readPositiveNumber(form.numar) === null) return 'Numărul proformei trebuie să fie un număr pozitiv.';
  if (form.dataEmitere === '') return 'Data emiterii este obligatorie.';
  const issued = readDateField(form.dataEmitere, { label: 'Data emiterii' });
  if (!issued.ok) return issued.message;
  const due = readDateField(form.dataScadenta, { label: 'Data scadenței', optional: true });
  if (!due.ok) return due.message;
  // A proforma may go without a client ("— Fără client —" or an empty field), but not with a name typed and never
  // picked: it would be saved as "Fără client" while the name stays on screen.
  if (form.partenerId === null && form.partnerSearch.trim() !== '') {
    return `Clientul „${form.partnerSearch.trim()}” nu a fost ales din listă. Alegeți clientul din lista de sugestii sau „Fără client”.`;
  }
  if (!form.lines.some((l) => l.denumire.trim() !== '')) return 'Adaugă cel puțin o linie cu denumire.';
  return proformaLineRefusal(form.lines);
}

/** The form of a stored proforma; the series is the one whose text matches, none when no series has it. */
export function formFromProforma(
  proforma: Proforma,
  lines: readonly ProformaLine[],
  series: readonly Serie[],
  partnerName: string,
): ProformaForm {
  return {
    partenerId: proforma.partener_id,
    partnerSearch: partnerName,
    serieId: series.find((s) => s.serie === proforma.seria)?.id ?? null,
    numar: String(proforma.numar),
    dataEmitere: proforma.data_emitere,
    dataScadenta: proforma.data_scadenta ?? '',
    moneda: proforma.moneda,
    observatii: proforma.observatii ?? '',
    lines:
      lines.length === 0
        ? [emptyProformaLine()]
        : lines.map((l) => ({
            denumire: l.denumire,
            um: l.um === '' ? DEFAULT_UNIT : l.um,
            cantitate: formatNumberInput(l.cantitate, 0, QUANTITY_DECIMALS),
            pret_unitar: formatNumberInput(l.pret_unitar, 2, PRICE_DECIMALS),
            cota_tva: l.cota_tva === '' ? '21' : l.cota_tva,
          })),
  };
}

/** A proforma's state as the list shows it: a cancelled one is cancelled whatever else it is. */
export function proformaStatus(p: Pick<Proforma, 'anulata' | 'factura_id'>): 'anulata' | 'facturata' | 'activa' {
  if (p.anulata === 1) return 'anulata';
  return p.factura_id !== null ? 'facturata' : 'activa';
}

/** Only a proforma still in force and not yet invoiced is offered for an invoice. */
export const canConvertProforma = (p: Pick<Proforma, 'anulata' | 'factura_id'>) => proformaStatus(p) === 'activa';

/** Series and number written together, as the screen names a proforma ("PF12"). */
export const proformaLabel = (p: Pick<Proforma, 'seria' | 'numar'>) => `${p.seria}${p.numar}`;

// ---- conversion into an invoice ---------------------------------------------------------------------------------

export interface ConversionChoice {
  serieId: number | null;
  numar: string;
}

/** When the panel opens: the company's default invoice series with its next number, or nothing chosen. */
export function openConversion(series: readonly Serie[]): ConversionChoice {
  const preferred = series.find((s) => s.implicita);
  return preferred ? { serieId: preferred.id, numar: String(proposeNumber(preferred)) } : { serieId: null, numar: '' };
}

/** Another series proposes its own next number; the empty choice keeps what was typed. */
export function chooseConversionSeries(
  current: ConversionChoice,
  series: readonly Serie[],
  serieId: number | null,
): ConversionChoice {
  const chosen = series.find((s) => s.id === serieId);
  return chosen
    ? { serieId: chosen.id, numar: String(proposeNumber(chosen)) }
    : { serieId: null, numar: current.numar };
}

export function checkConversion(
  choice: ConversionChoice,
  series: readonly Serie[],
): { error: string } | { serie: Serie; numar: number } {
  const serie = series.find((s) => s.id === choice.serieId);
  if (!serie) return { error: 'Selectează o serie de facturi.' };
  const numar = readPositiveNumber(choice.numar);
  if (numar === null) return { error: 'Numărul facturii trebuie să fie un număr pozitiv.' };
  return { serie, numar };
}
