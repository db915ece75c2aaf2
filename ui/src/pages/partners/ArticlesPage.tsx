import { useMemo, useRef, useState } from 'react';
import { errorText } from '../../api/invoke';
import { useCreateArticol, useDeleteArticol, useUpdateArticol } from '../../api/mutations';
import { useArticlePages } from '../../api/queries';
import type { ArticleListQuery, Articol, UpdateArticol } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { useAppStore } from '../../shell/store';
import { Field, InputField } from '../../lib/LabelledField';
import { MessageArea } from '../../lib/MessageArea';
import {
  controlClass,
  inputClass,
  labelClass,
  smallDangerButton,
  smallSecondaryButton,
  textAreaClass,
  wrapAnywhere,
} from '../../lib/controls';
import { NumberField } from '../../lib/NumberField';
import { formatNumberInput, formatNumberRo, readNumberField, typedNumber } from '../../lib/numbers';
import { listCount } from '../../lib/plural';
import { PagedBody } from '../../lib/VirtualBody';
import { usePagedRows } from '../../lib/virtualRows';
import { articleVatRateOptions } from '../../lib/vat';
import { NoActiveCompany } from '../../shell/NoActiveCompany';
import { RecordFormCard, RecordTable, RecordsHeading } from './parts';
import { useRecordForm } from './useRecordForm';

/** The units this screen offers; the installation's units-of-measure list is not used here. */
export const ARTICLE_UNITS = [
  'buc',
  'kg',
  'l',
  'm',
  'm²',
  'm³',
  't',
  'km',
  'ore',
  'zile',
  'luni',
  'set',
  'pac',
] as const;

/** A price keeps as many decimals as the e-invoice writes for it. */
export const PRICE_DECIMALS = 4;

/** The price as typed, checked before a save: the message that stops it, or null. */
export function articlePriceRefusal(form: ArticleForm): string | null {
  const price = readNumberField(form.pret, {
    label: 'Preț unitar',
    maxDecimals: PRICE_DECIMALS,
    optional: true,
  });
  return price.ok ? null : price.message;
}

/** Every field held as text, as the inputs give it. */
export interface ArticleForm {
  cod: string;
  denumire: string;
  um: string;
  pret: string;
  cota_tva: string;
  tip: string;
  descriere: string;
}

// Not the core's defaults (rate 19, "serviciu"): an article added here is a product at 21% unless changed.
export const newArticleForm = (): ArticleForm => ({
  cod: '',
  denumire: '',
  um: 'buc',
  pret: '',
  cota_tva: '21',
  tip: 'produs',
  descriere: '',
});

export function formFromArticle(a: Articol): ArticleForm {
  return {
    cod: a.cod ?? '',
    denumire: a.denumire,
    um: a.um,
    pret: formatNumberInput(a.pret, 2, PRICE_DECIMALS),
    cota_tva: String(a.cota_tva),
    tip: a.tip,
    descriere: a.descriere ?? '',
  };
}

/**
 * The record sent on save. Empty fields are left out, so a new article gets the core's defaults (price 0, no code, no
 * description). While editing, a field the user emptied (it held a value when the edit began) is sent as its empty
 * value instead: "" for the code and the description, 0 for the price (what an empty price means for a new article).
 * The core keeps the stored value of a key left out, so leaving it out would keep the old value while the screen
 * reports the change as saved.
 */
export function articleData(form: ArticleForm, original: ArticleForm | null): UpdateArticol & { denumire: string } {
  const emptied = (key: 'cod' | 'pret' | 'descriere') => original !== null && original[key] !== '';
  const data: UpdateArticol & { denumire: string } = { denumire: form.denumire };
  if (form.cod !== '') data.cod = form.cod;
  else if (emptied('cod')) data.cod = '';
  data.um = form.um;
  if (form.pret.trim() !== '') data.pret = typedNumber(form.pret);
  else if (emptied('pret')) data.pret = 0;
  data.cota_tva = parseFloat(form.cota_tva);
  data.tip = form.tip;
  if (form.descriere !== '') data.descriere = form.descriere;
  else if (emptied('descriere')) data.descriere = '';
  return data;
}

export type TypeFilter = 'toate' | 'produs' | 'serviciu';
export type StatusFilter = 'toate' | 'activ' | 'inactiv';

/** What the core is asked for the screen's search and filters; a filter showing all is left out. */
export function articleQuery(search: string, tip: TypeFilter, status: StatusFilter): ArticleListQuery {
  return { search, ...(tip === 'toate' ? {} : { tip }), ...(status === 'toate' ? {} : { status }) };
}

/** A select's choices, with a stored value that is not among them kept as one more choice. */
function withCurrent(options: readonly { value: string; label: string }[], current: string) {
  return options.some((o) => o.value === current) ? options : [...options, { value: current, label: current }];
}

export function ArticlesPage() {
  const company = useAppStore((s) => s.activeCompany);
  const createArticol = useCreateArticol();
  const updateArticol = useUpdateArticol();
  const deleteArticol = useDeleteArticol();

  const [search, setSearch] = useState('');
  const [typeFilter, setTypeFilter] = useState<TypeFilter>('toate');
  const [statusFilter, setStatusFilter] = useState<StatusFilter>('toate');
  const { formOpen, editingId, form, original, error, setError, success, setSuccess, set, ...record } =
    useRecordForm(newArticleForm);

  // The core searches and filters the company's articles; the screen asks only for the rows in its box.
  const box = useRef<HTMLDivElement>(null);
  const query = useMemo(() => articleQuery(search, typeFilter, statusFilter), [search, typeFilter, statusFilter]);
  const {
    view,
    pages: articles,
    matching,
  } = usePagedRows(box, { estimate: 41, resetKey: JSON.stringify(query) }, (start, end) =>
    useArticlePages(company?.id, query, start, end),
  );

  if (!company) {
    return (
      <section data-screen="ArticlesPage" className="py-16 text-center text-gray-600">
        <NoActiveCompany>Selectează o firmă din meniul de sus pentru a gestiona articolele.</NoActiveCompany>
      </section>
    );
  }

  const showVat = company.tip_tva !== 'fara_tva';
  const filtered = search !== '' || typeFilter !== 'toate' || statusFilter !== 'toate';
  const onAdd = () => {
    setError('');
    record.toggleNew();
  };

  const onEdit = (a: Articol) => record.startEdit(a.id, formFromArticle(a));

  const onSave = () =>
    record.save({
      refusal: articlePriceRefusal(form),
      update: (id) => updateArticol.mutateAsync({ id, data: articleData(form, original) }),
      create: () => createArticol.mutateAsync({ firma_id: company.id, ...articleData(form, null) }),
      updated: 'Articol actualizat cu succes.',
      added: 'Articol adăugat cu succes.',
    });

  const onToggle = async (a: Articol) => {
    try {
      await updateArticol.mutateAsync({ id: a.id, data: { activ: !a.activ } });
      setSuccess(a.activ ? 'Articol dezactivat.' : 'Articol activat.');
    } catch (e) {
      setError(errorText(e));
    }
  };

  const onDelete = async (id: number) => {
    if (!(await confirmAction('Ești sigur că vrei să ștergi acest articol?', 'Confirmare ștergere'))) return;
    deleteArticol.mutate(id);
  };

  const columns = showVat ? 8 : 7;
  const saving = createArticol.isPending || updateArticol.isPending;

  return (
    <section data-screen="ArticlesPage" className="space-y-4">
      <RecordsHeading
        title="Articole"
        subtitle={`${company.denumire} — ${listCount(articles.countAll ?? 0, matching, filtered, 'articol', 'articole')}`}
        addLabel="+ Adaugă articol"
        onAdd={onAdd}
      />

      <MessageArea error={error} success={success} />

      {formOpen && (
        <RecordFormCard
          testId="article-form"
          title={editingId !== null ? 'Editare articol' : 'Articol nou'}
          editing={editingId !== null}
          saving={saving}
          onSave={onSave}
          onExit={record.close}
        >
          <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
            <InputField
              id="articol-cod"
              label="Cod"
              type="text"
              placeholder="ex: ART001"
              value={form.cod}
              onChange={(text) => set('cod', text)}
            />
            <InputField
              id="articol-denumire"
              label="Denumire *"
              className="md:col-span-2"
              type="text"
              value={form.denumire}
              onChange={(text) => set('denumire', text)}
            />
            <Field id="articol-um" label="Unitate de măsură">
              <select
                id="articol-um"
                value={form.um}
                onChange={(e) => set('um', e.target.value)}
                className={inputClass}
              >
                {withCurrent(
                  ARTICLE_UNITS.map((u) => ({ value: u, label: u })),
                  form.um,
                ).map((o) => (
                  <option key={o.value} value={o.value}>
                    {o.label}
                  </option>
                ))}
              </select>
            </Field>
            <Field id="articol-pret" label="Preț unitar">
              <NumberField
                id="articol-pret"
                label="Preț unitar"
                maxDecimals={PRICE_DECIMALS}
                allowNegative
                placeholder="0,00"
                value={form.pret}
                onChange={(text) => set('pret', text)}
                className={inputClass}
              />
            </Field>
            {showVat && (
              <Field id="articol-cota" label="Cotă TVA">
                <select
                  id="articol-cota"
                  value={form.cota_tva}
                  onChange={(e) => set('cota_tva', e.target.value)}
                  className={inputClass}
                >
                  {withCurrent(articleVatRateOptions, form.cota_tva).map((o) => (
                    <option key={o.value} value={o.value}>
                      {o.label}
                    </option>
                  ))}
                </select>
              </Field>
            )}
            <fieldset>
              <legend className={labelClass}>Tip</legend>
              <div className="flex gap-4 pt-1 text-sm">
                {[
                  { value: 'produs', label: 'Produs' },
                  { value: 'serviciu', label: 'Serviciu' },
                ].map((o) => (
                  <label key={o.value} className="flex items-center gap-1">
                    <input
                      type="radio"
                      name="articol-tip"
                      value={o.value}
                      checked={form.tip === o.value}
                      onChange={() => set('tip', o.value)}
                    />
                    {o.label}
                  </label>
                ))}
              </div>
            </fieldset>
            <Field id="articol-descriere" label="Descriere" className="md:col-span-2">
              <textarea
                id="articol-descriere"
                rows={2}
                value={form.descriere}
                onChange={(e) => set('descriere', e.target.value)}
                className={textAreaClass}
              />
            </Field>
          </div>
        </RecordFormCard>
      )}

      <div className="flex flex-wrap gap-3">
        <input
          type="text"
          aria-label="Caută"
          placeholder="Caută după denumire sau cod..."
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          className={`${controlClass} min-w-[12rem] flex-1 basis-48`}
        />
        <select
          aria-label="Tip"
          value={typeFilter}
          onChange={(e) => setTypeFilter(e.target.value as TypeFilter)}
          className={controlClass}
        >
          <option value="toate">Toate tipurile</option>
          <option value="produs">Produs</option>
          <option value="serviciu">Serviciu</option>
        </select>
        <select
          aria-label="Status"
          value={statusFilter}
          onChange={(e) => setStatusFilter(e.target.value as StatusFilter)}
          className={controlClass}
        >
          <option value="toate">Toate statusurile</option>
          <option value="activ">Active</option>
          <option value="inactiv">Inactive</option>
        </select>
      </div>

      <RecordTable
        box={box}
        testId="articole-scroll"
        head={
          <>
            <th className="px-2 py-2">Cod</th>
            <th className="px-2 py-2">Denumire</th>
            <th className="px-2 py-2">UM</th>
            <th className="px-2 py-2 text-right">Preț</th>
            {showVat && <th className="px-2 py-2 text-center">Cotă TVA</th>}
            <th className="px-2 py-2 text-center">Tip</th>
            <th className="px-2 py-2 text-center">Status</th>
            <th className="px-2 py-2 text-center">Acțiuni</th>
          </>
        }
        columns={columns}
        loading={articles.isLoading}
        empty={matching === 0}
        emptyText={
          filtered ? 'Niciun articol găsit pentru filtrele selectate.' : 'Nu există articole. Adaugă primul articol.'
        }
      >
        <PagedBody
          view={view}
          columns={columns}
          rowAt={articles.rowAt}
          render={(a, _index, measure) => (
            <tr key={a.id} ref={measure} data-article={a.denumire} className="border-b border-gray-100">
              <td className={`px-2 py-2 ${wrapAnywhere}`}>{a.cod === null || a.cod === '' ? '-' : a.cod}</td>
              <td title={a.denumire} className={`px-2 py-2 font-medium ${wrapAnywhere}`}>
                {a.denumire}
              </td>
              <td className={`px-2 py-2 ${wrapAnywhere}`}>{a.um}</td>
              <td className="whitespace-nowrap px-2 py-2 text-right">{formatNumberRo(a.pret, 2, PRICE_DECIMALS)}</td>
              {showVat && <td className="px-2 py-2 text-center">{`${a.cota_tva}%`}</td>}
              <td className="px-2 py-2 text-center">
                {a.tip === 'produs' ? (
                  <span className="rounded-full bg-blue-100 px-2 py-0.5 text-xs font-medium text-blue-800">Produs</span>
                ) : (
                  <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800">
                    Serviciu
                  </span>
                )}
              </td>
              <td className="px-2 py-2 text-center">
                {a.activ ? (
                  <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800">
                    Activ
                  </span>
                ) : (
                  <span className="rounded-full bg-gray-200 px-2 py-0.5 text-xs font-medium text-gray-700">
                    Inactiv
                  </span>
                )}
              </td>
              <td className="px-2 py-2 text-center">
                <div className="flex flex-wrap justify-center gap-2">
                  <button type="button" onClick={() => onEdit(a)} className={smallSecondaryButton}>
                    Editează
                  </button>
                  <button type="button" onClick={() => onToggle(a)} className={smallSecondaryButton}>
                    {a.activ ? 'Dezactivează' : 'Activează'}
                  </button>
                  <button type="button" onClick={() => onDelete(a.id)} className={smallDangerButton}>
                    Șterge
                  </button>
                </div>
              </td>
            </tr>
          )}
        />
      </RecordTable>
    </section>
  );
}
