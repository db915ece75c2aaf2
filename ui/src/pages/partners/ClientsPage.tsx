import { useMemo, useRef, useState } from 'react';
import { errorText } from '../../api/invoke';
import { useCreatePartner, useDeletePartner, useUpdatePartner } from '../../api/mutations';
import { partnerApi } from '../../api/partner';
import { usePartnerPages } from '../../api/queries';
import type { Partner, UpdatePartner } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { useAppStore } from '../../shell/store';
import { isValidCui } from './cuiCheck';
import { LookupLabel } from '../../lib/icons';
import { Field, InputField } from '../../lib/LabelledField';
import { MessageArea } from '../../lib/MessageArea';
import { buttonClass, inputClass, smallDangerButton, smallSecondaryButton, wrapAnywhere } from '../../lib/controls';
import { NoActiveCompany } from '../../shell/NoActiveCompany';
import { listCount } from '../../lib/plural';
import { PagedBody } from '../../lib/VirtualBody';
import { usePagedRows } from '../../lib/virtualRows';
import { refusalText } from '../../lib/refusals';
import { RecordFormCard, RecordTable, RecordsHeading } from './parts';
import { useRecordForm } from './useRecordForm';

export interface PartnerForm {
  cui: string;
  denumire: string;
  cod_inregistrare: string;
  adresa: string;
  localitate: string;
  judet: string;
  tara: string;
  cod_tara: string;
  email: string;
  telefon: string;
  platitor_tva: boolean;
}

export const emptyPartnerForm = (): PartnerForm => ({
  cui: '',
  denumire: '',
  cod_inregistrare: '',
  adresa: '',
  localitate: '',
  judet: '',
  tara: 'Romania',
  cod_tara: 'RO',
  email: '',
  telefon: '',
  platitor_tva: true,
});

/** The optional texts of a partner, in the order the record lists them. */
const OPTIONAL_KEYS = [
  'cui',
  'cod_tara',
  'adresa',
  'localitate',
  'judet',
  'tara',
  'cod_inregistrare',
  'email',
  'telefon',
] as const;

export function formFromPartner(p: Partner): PartnerForm {
  return {
    cui: p.cui ?? '',
    denumire: p.denumire,
    cod_inregistrare: p.cod_inregistrare ?? '',
    adresa: p.adresa ?? '',
    localitate: p.localitate ?? '',
    judet: p.judet ?? '',
    tara: p.tara ?? 'Romania',
    cod_tara: p.cod_tara ?? 'RO',
    email: p.email ?? '',
    telefon: p.telefon ?? '',
    platitor_tva: p.platitor_tva ?? true,
  };
}

/**
 * The record sent on save. An empty field is left out, so a new partner gets the core's defaults. While editing, a
 * field the user emptied (it held text when the edit began) is sent as "": the core keeps the stored value of every
 * key left out, so leaving it out would keep the old text while the screen reports the change as saved.
 */
export function partnerData(form: PartnerForm, original: PartnerForm | null): UpdatePartner & { denumire: string } {
  const data: UpdatePartner & { denumire: string } = { denumire: form.denumire };
  for (const key of OPTIONAL_KEYS) {
    if (form[key] !== '') data[key] = form[key];
    else if (original !== null && original[key] !== '') data[key] = '';
  }
  data.platitor_tva = form.platitor_tva;
  return data;
}

type TextField = Exclude<keyof PartnerForm, 'platitor_tva' | 'cui'>;

const GRID_FIELDS: { key: TextField; label: string; type?: string; maxLength?: number; wide?: boolean }[] = [
  { key: 'denumire', label: 'Denumire *', wide: true },
  { key: 'cod_inregistrare', label: 'Nr. Reg. Comert' },
  { key: 'adresa', label: 'Adresa', wide: true },
  { key: 'localitate', label: 'Localitate' },
  { key: 'judet', label: 'Județ' },
  { key: 'tara', label: 'Țara' },
  { key: 'cod_tara', label: 'Cod țară', maxLength: 2 },
  { key: 'email', label: 'Email', type: 'email' },
  { key: 'telefon', label: 'Telefon' },
];

export const CLIENT_DELETE_REFUSED = 'Clientul nu a putut fi șters: ';
// The core's own refusal of a client that documents name, with their count.
const CLIENT_IN_USE = 'Clientul nu poate fi șters: ';

/** "-" for a value the partner does not have. */
const orDash = (value: string | null) => (value === null || value === '' ? '-' : value);

export function ClientsPage() {
  const company = useAppStore((s) => s.activeCompany);
  const createPartner = useCreatePartner();
  const updatePartner = useUpdatePartner();
  const deletePartner = useDeletePartner();

  const [search, setSearch] = useState('');
  const { formOpen, editingId, form, setForm, original, error, setError, success, setSuccess, set, ...record } =
    useRecordForm(emptyPartnerForm);
  const [lookupBusy, setLookupBusy] = useState(false);

  // The core searches the company's clients; the screen asks only for the rows in its box.
  const box = useRef<HTMLDivElement>(null);
  const query = useMemo(() => ({ search }), [search]);
  const {
    view,
    pages: partners,
    matching,
  } = usePagedRows(box, { estimate: 41, resetKey: search }, (start, end) =>
    usePartnerPages(company?.id, query, start, end),
  );

  if (!company) {
    return (
      <section data-screen="ClientsPage" className="py-16 text-center text-gray-600">
        <NoActiveCompany>Selectează o firmă din meniul de sus pentru a gestiona clienții.</NoActiveCompany>
      </section>
    );
  }

  const onEdit = (p: Partner) => record.startEdit(p.id, formFromPartner(p));

  const onLookup = async () => {
    if (!isValidCui(form.cui)) return;
    setLookupBusy(true);
    // The form shows the last outcome only: an older success stays no longer beside a new failure.
    setError('');
    setSuccess('');
    try {
      const found = await partnerApi.lookupCui(form.cui);
      setForm((f) => ({
        ...f,
        cui: found.cui,
        denumire: found.denumire,
        cod_inregistrare: found.cod_inregistrare,
        adresa: found.adresa,
        localitate: found.localitate,
        judet: found.judet,
        telefon: found.telefon,
        platitor_tva: found.platitor_tva,
        tara: 'Romania',
        cod_tara: 'RO',
      }));
      setSuccess(found.platitor_tva ? 'Plătitor TVA - activ' : 'Neplătitor TVA');
    } catch (e) {
      setError(errorText(e));
    } finally {
      setLookupBusy(false);
    }
  };

  const onSave = () =>
    record.save({
      refusal: null,
      update: (id) => updatePartner.mutateAsync({ id, data: partnerData(form, original) }),
      create: () => createPartner.mutateAsync({ firma_id: company.id, ...partnerData(form, null) }),
      updated: 'Client actualizat cu succes.',
      added: 'Client adăugat cu succes.',
    });

  const onDelete = async (id: number) => {
    if (!(await confirmAction('Ești sigur că vrei să ștergi acest client?', 'Confirmare ștergere'))) return;
    setError('');
    setSuccess('');
    try {
      await deletePartner.mutateAsync(id);
    } catch (e) {
      // Mostly a client that documents still name: the core says so in a sentence of its own, which stands alone.
      const text = refusalText(e, { stillUsed: 'clientul are facturi sau proforme care îl folosesc.' });
      setError(text.startsWith(CLIENT_IN_USE) ? text : `${CLIENT_DELETE_REFUSED}${text}`);
    }
  };

  const saving = createPartner.isPending || updatePartner.isPending;

  return (
    <section data-screen="ClientsPage" className="space-y-4">
      <RecordsHeading
        title="Clienți"
        subtitle={`${company.denumire} — ${listCount(partners.countAll ?? 0, matching, search !== '', 'client', 'clienți')}`}
        addLabel="+ Adaugă client"
        onAdd={record.toggleNew}
      />

      <MessageArea error={error} success={success} />

      {formOpen && (
        <RecordFormCard
          testId="partner-form"
          title={editingId !== null ? 'Editare client' : 'Client nou'}
          editing={editingId !== null}
          saving={saving}
          onSave={onSave}
          onExit={record.close}
        >
          <Field id="partener-cui" label="CUI" className="mb-3">
            <div className="flex max-w-md gap-2">
              <input
                id="partener-cui"
                type="text"
                placeholder="ex: RO12345678"
                value={form.cui}
                onChange={(e) => set('cui', e.target.value)}
                className={inputClass}
              />
              <button
                type="button"
                title="Preia date de la ANAF"
                onClick={onLookup}
                disabled={lookupBusy || !isValidCui(form.cui)}
                className={buttonClass('lookup')}
              >
                <LookupLabel busy={lookupBusy} />
              </button>
            </div>
          </Field>
          <div className="grid grid-cols-1 gap-3 md:grid-cols-2 lg:grid-cols-3">
            {GRID_FIELDS.map(({ key, label, type, maxLength, wide }) => (
              <InputField
                key={key}
                id={`partener-${key}`}
                label={label}
                className={wide ? 'lg:col-span-2' : undefined}
                type={type ?? 'text'}
                maxLength={maxLength}
                value={form[key]}
                onChange={(text) => set(key, text)}
              />
            ))}
            <div className="flex items-center gap-2 pt-5">
              <input
                id="partener-platitor_tva"
                type="checkbox"
                checked={form.platitor_tva}
                onChange={(e) => set('platitor_tva', e.target.checked)}
              />
              <label htmlFor="partener-platitor_tva" className="text-sm text-gray-700">
                Plătitor TVA
              </label>
            </div>
          </div>
        </RecordFormCard>
      )}

      <input
        type="text"
        aria-label="Caută"
        placeholder="Caută după denumire sau CUI..."
        value={search}
        onChange={(e) => setSearch(e.target.value)}
        className="w-full rounded border border-gray-300 px-2 py-2 text-sm"
      />

      <RecordTable
        box={box}
        testId="clienti-scroll"
        head={
          <>
            <th className="px-2 py-2">Denumire</th>
            <th className="px-2 py-2">CUI</th>
            <th className="px-2 py-2">TVA</th>
            <th className="px-2 py-2">Localitate</th>
            <th className="px-2 py-2">Judet</th>
            <th className="px-2 py-2">Telefon</th>
            <th className="px-2 py-2">Acțiuni</th>
          </>
        }
        columns={7}
        loading={partners.isLoading}
        empty={matching === 0}
        emptyText={
          search !== '' ? 'Niciun client găsit pentru căutarea curentă.' : 'Nu există clienți. Adaugă primul client.'
        }
      >
        <PagedBody
          view={view}
          columns={7}
          rowAt={partners.rowAt}
          render={(p, _index, measure) => (
            <tr key={p.id} ref={measure} data-client={p.denumire} className="border-b border-gray-100">
              <td title={p.denumire} className={`px-2 py-2 font-medium ${wrapAnywhere}`}>
                {p.denumire}
              </td>
              <td className={`px-2 py-2 ${wrapAnywhere}`}>{orDash(p.cui)}</td>
              <td className="px-2 py-2">
                {p.platitor_tva ? (
                  <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800">Da</span>
                ) : (
                  <span className="rounded-full bg-gray-200 px-2 py-0.5 text-xs font-medium text-gray-700">Nu</span>
                )}
              </td>
              <td className={`px-2 py-2 ${wrapAnywhere}`}>{orDash(p.localitate)}</td>
              <td className={`px-2 py-2 ${wrapAnywhere}`}>{orDash(p.judet)}</td>
              <td className={`px-2 py-2 ${wrapAnywhere}`}>{orDash(p.telefon)}</td>
              <td className="px-2 py-2">
                <div className="flex flex-wrap gap-2">
                  <button type="button" onClick={() => onEdit(p)} className={smallSecondaryButton}>
                    Editare
                  </button>
                  <button type="button" onClick={() => onDelete(p.id)} className={smallDangerButton}>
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
