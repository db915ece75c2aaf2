import { useEffect, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { authApi } from '../../api/auth';
import { errorText } from '../../api/invoke';
import { COMPANY_STILL_USED, refusalText } from '../../lib/refusals';
import { useCreateCompany, useDeleteCompany, useSelectCompany, useUpdateCompany } from '../../api/mutations';
import { partnerApi } from '../../api/partner';
import { useCompanies } from '../../api/queries';
import type { Company, CreateCompany, UpdateCompany } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { buttonClass, smallDangerButton, smallSecondaryButton, wrapAnywhere } from '../../lib/controls';
import { opensAddCompanyForm } from '../../shell/NoActiveCompany';
import { useAppStore } from '../../shell/store';
import { useUnsavedChanges } from '../../lib/unsavedChanges';
import { LookupLabel, ShieldCheckIcon, WarningIcon } from '../../lib/icons';
import { SettingsCard, inputClass, labelClass, primaryButton, secondaryButton, useSectionOutcome } from './parts';

/** The form holds only the keys it was given: a key never filled stays absent, so an update keeps its value. */
type CompanyForm = UpdateCompany & { denumire: string; cui: string };

export const COMPANY_NAME_REQUIRED = 'Denumirea firmei este obligatorie.';

const emptyForm = (): CompanyForm => ({ denumire: '', cui: '' });

const EDITED_KEYS = [
  'denumire',
  'cui',
  'cod_inregistrare',
  'adresa',
  'localitate',
  'judet',
  'tara',
  'telefon',
  'email',
  'iban',
  'banca',
  'iban2',
  'banca2',
  'tip_tva',
] as const satisfies readonly (keyof Company & keyof UpdateCompany)[];

type TextKey = Exclude<(typeof EDITED_KEYS)[number], 'tip_tva' | 'tara'>;

const FIELDS: { key: TextKey; label: string; type?: string; placeholder?: string }[] = [
  { key: 'denumire', label: 'Denumire *' },
  { key: 'cui', label: 'CUI *', placeholder: 'ex: RO12345678' },
  { key: 'cod_inregistrare', label: 'Nr. Reg. Comerț' },
  { key: 'adresa', label: 'Adresă' },
  { key: 'localitate', label: 'Localitate' },
  { key: 'judet', label: 'Județ' },
  { key: 'iban', label: 'IBAN' },
  { key: 'banca', label: 'Bancă' },
  { key: 'iban2', label: 'IBAN 2 (trezorerie)' },
  { key: 'banca2', label: 'Bancă / Trezorerie 2' },
  { key: 'email', label: 'Email', type: 'email' },
  { key: 'telefon', label: 'Telefon' },
];

export const TIP_TVA_OPTIONS = [
  { value: 'normal', label: 'Plătitor TVA' },
  { value: 'fara_tva', label: 'Neplătitor TVA' },
  { value: 'la_incasare', label: 'TVA la încasare' },
  { value: 'taxare_inversa', label: 'Taxare inversă' },
] as const;

function formFrom(company: Company): CompanyForm {
  const form: CompanyForm = emptyForm();
  for (const key of EDITED_KEYS) {
    const value = company[key];
    if (value !== null && value !== undefined) form[key] = value;
    else if (key !== 'denumire' && key !== 'cui') delete form[key];
  }
  return form;
}

/**
 * The form after a failed lookup: the values the previous lookup filled in, and the user has not changed since, belong
 * to another company and go; what the user typed stays.
 */
export function withoutLookedUp(form: CompanyForm, lookedUp: Partial<CompanyForm>): CompanyForm {
  const next: CompanyForm = { ...form };
  for (const [key, value] of Object.entries(lookedUp) as [keyof CompanyForm, string | undefined][]) {
    if (next[key] !== value) continue;
    if (key === 'denumire' || key === 'cui') next[key] = '';
    else delete next[key];
  }
  return next;
}

/** Per company id: true authorized, false not; a company without an entry is still pending. */
type AuthFlags = Record<number, boolean>;

/**
 * Asks every listed company's token status at once whenever the list changes, and replaces all the flags together
 * when the last answer is in. Answers for a list that has since changed, or after the screen was left, are dropped.
 */
function useAuthFlags(companies: Company[] | undefined): AuthFlags {
  const [flags, setFlags] = useState<AuthFlags>({});
  useEffect(() => {
    if (!companies) return;
    let current = true;
    Promise.all(
      companies.map((c) =>
        authApi.getTokenStatus(c.id).then(
          (status) => [c.id, status?.authenticated === true] as const,
          () => [c.id, false] as const,
        ),
      ),
    ).then((answers) => {
      if (current) setFlags(Object.fromEntries(answers));
    });
    return () => {
      current = false;
    };
  }, [companies]);
  return flags;
}

export function CompaniesSection() {
  const companies = useCompanies();
  const createCompany = useCreateCompany();
  const updateCompany = useUpdateCompany();
  const deleteCompany = useDeleteCompany();
  const selectCompany = useSelectCompany();
  const navigate = useNavigate();
  const location = useLocation();
  const flags = useAuthFlags(companies.data);
  const message = useSectionOutcome('firme');
  // The form edits any company, whichever is active: a switch of the active company leaves it open.
  const unsaved = useUnsavedChanges({ companyBound: false });

  const [formOpen, setFormOpen] = useState(() => opensAddCompanyForm(location.state));
  const [editingId, setEditingId] = useState<number | null>(null);
  const [form, setForm] = useState<CompanyForm>(emptyForm);
  const [lookupRunning, setLookupRunning] = useState(false);
  // What the last successful lookup put in the form, so that a failed one after it can take it out again.
  const lookedUp = useRef<Partial<CompanyForm>>({});

  const list = companies.data ?? [];
  const set = (key: keyof CompanyForm, value: string) => setForm((f) => ({ ...f, [key]: value }));

  const closeForm = () => {
    lookedUp.current = {};
    setFormOpen(false);
    setEditingId(null);
    setForm(emptyForm());
  };

  // Each opens another form (or none): what was typed in the open one is dropped only once the user agrees, and the
  // message of an earlier action goes with it.
  const onExit = () =>
    void unsaved.leave(() => {
      closeForm();
      message.clear();
    });

  const onAdd = () =>
    void unsaved.leave(() => {
      lookedUp.current = {};
      setForm(emptyForm());
      setEditingId(null);
      setFormOpen(true);
      message.clear();
    });

  const onEdit = (company: Company) =>
    void unsaved.leave(() => {
      lookedUp.current = {};
      setForm(formFrom(company));
      setEditingId(company.id);
      setFormOpen(true);
      message.clear();
    });

  const onSelect = (id: number) => {
    message.clear();
    selectCompany.mutate(id);
  };

  const onLookup = async () => {
    const cui = form.cui.replace(/\s/g, '');
    if (cui === '') return;
    setLookupRunning(true);
    message.clear();
    try {
      const found = await partnerApi.lookupCui(cui);
      const filled: Partial<CompanyForm> = {
        cui: found.cui,
        denumire: found.denumire,
        cod_inregistrare: found.cod_inregistrare,
        adresa: found.adresa,
        localitate: found.localitate,
        judet: found.judet,
        telefon: found.telefon,
        tara: 'Romania',
        tip_tva: found.platitor_tva ? 'normal' : 'fara_tva',
      };
      lookedUp.current = filled;
      setForm((f) => ({ ...f, ...filled }));
      message.ok(`${found.denumire}${found.platitor_tva ? ' — Plătitor TVA' : ' — Neplătitor TVA'}`);
    } catch (error) {
      const stale = lookedUp.current;
      lookedUp.current = {};
      setForm((f) => withoutLookedUp(f, stale));
      message.fail(`Eroare preluare ANAF: ${errorText(error)}`);
    } finally {
      setLookupRunning(false);
    }
  };

  const onSave = async () => {
    // The register stores any text, an empty name too; a company without a name would head its invoices blank.
    if ((form.denumire ?? '').trim() === '') {
      message.fail(COMPANY_NAME_REQUIRED);
      return;
    }
    try {
      if (editingId !== null) {
        await updateCompany.mutateAsync({ id: editingId, data: form });
      } else {
        const created = await createCompany.mutateAsync(form as CreateCompany);
        // Without an active company every screen would only ask to choose one: the new company takes that place.
        if (useAppStore.getState().activeCompany === null) {
          // A failed selection leaves the saved company as it is; the user can still choose it.
          await selectCompany.mutateAsync(created.id).catch(() => undefined);
        }
      }
      unsaved.saved();
      closeForm();
      message.ok('Firmă salvată cu succes.');
    } catch (error) {
      const duplicate = `Există deja o firmă cu CUI-ul ${form.cui ?? ''}.`;
      message.fail(`Eroare: ${refusalText(error, { duplicate })}`);
    }
  };

  const onDelete = async (id: number) => {
    if (!(await confirmAction('Ești sigur că vrei să ștergi această firmă?', 'Confirmare ștergere'))) return;
    try {
      await deleteCompany.mutateAsync(id);
      message.ok('Firmă ștearsă.');
    } catch (error) {
      message.fail(`Eroare: ${refusalText(error, { stillUsed: COMPANY_STILL_USED })}`);
    }
  };

  return (
    <SettingsCard
      id="settings-firme"
      title="Firme"
      message={message}
      action={
        <button type="button" onClick={onAdd} className={primaryButton}>
          + Adaugă firmă
        </button>
      }
    >
      {formOpen && (
        <div
          data-testid="company-form"
          onInput={unsaved.onInput}
          className="mb-4 rounded border border-gray-200 bg-gray-50 p-4"
        >
          <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
            {FIELDS.map(({ key, label, type, placeholder }) => (
              <div key={key}>
                <label htmlFor={`firma-${key}`} className={labelClass}>
                  {label}
                </label>
                <div className="flex gap-2">
                  <input
                    id={`firma-${key}`}
                    type={type ?? 'text'}
                    value={form[key] ?? ''}
                    placeholder={placeholder}
                    onChange={(e) => set(key, e.target.value)}
                    className={inputClass}
                  />
                  {key === 'cui' && (
                    <button
                      type="button"
                      title="Preia date de la ANAF"
                      onClick={onLookup}
                      disabled={lookupRunning || form.cui.trim() === ''}
                      className={buttonClass('lookup')}
                    >
                      <LookupLabel busy={lookupRunning} />
                    </button>
                  )}
                </div>
              </div>
            ))}
            <div>
              <label htmlFor="firma-tip_tva" className={labelClass}>
                Tip TVA
              </label>
              <select
                id="firma-tip_tva"
                value={form.tip_tva ?? 'normal'}
                onChange={(e) => set('tip_tva', e.target.value)}
                className={inputClass}
              >
                {TIP_TVA_OPTIONS.map((o) => (
                  <option key={o.value} value={o.value}>
                    {o.label}
                  </option>
                ))}
              </select>
            </div>
          </div>
          <div className="mt-4 flex gap-2">
            <button type="button" onClick={onSave} className={primaryButton}>
              {editingId !== null ? 'Salvează' : 'Adaugă'}
            </button>
            <button type="button" onClick={onExit} className={secondaryButton}>
              Ieșire
            </button>
          </div>
        </div>
      )}

      <table className="w-full text-left text-sm">
        <thead className={`border-b border-gray-200 text-xs uppercase text-gray-500 ${wrapAnywhere}`}>
          <tr>
            <th className="py-2">Denumire</th>
            <th className="py-2">CUI</th>
            <th className="py-2">Localitate</th>
            <th className="py-2">Activă</th>
            <th className="py-2">Acțiuni</th>
          </tr>
        </thead>
        <tbody>
          {list.length === 0 ? (
            <tr>
              <td colSpan={5} className="py-4 text-center text-gray-500">
                Nu există firme. Adaugă una nouă.
              </td>
            </tr>
          ) : (
            list.map((c) => (
              <tr key={c.id} className={`border-b border-gray-100 ${flags[c.id] === true ? 'bg-green-50' : ''}`}>
                <td className="py-2">
                  <div className="flex flex-wrap items-center gap-2">
                    <span title={c.denumire} className={`min-w-0 font-medium ${wrapAnywhere}`}>
                      {c.denumire}
                    </span>
                    {flags[c.id] === true && (
                      <span
                        title="Autorizat ANAF - token valid"
                        className="flex items-center gap-1 rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800"
                      >
                        <ShieldCheckIcon className="h-3 w-3" />
                        ANAF
                      </span>
                    )}
                    {flags[c.id] === false && (
                      <button
                        type="button"
                        title="Neautorizat SPV - click pentru autorizare"
                        onClick={() => navigate(`/autorizare?firma=${c.id}`)}
                        className="flex items-center gap-1 rounded-full bg-amber-100 px-2 py-0.5 text-xs font-medium text-amber-800 hover:bg-amber-200"
                      >
                        <WarningIcon className="h-3 w-3" />
                        Autorizare
                      </button>
                    )}
                  </div>
                </td>
                <td className={`py-2 ${wrapAnywhere}`}>{c.cui}</td>
                <td className={`py-2 ${wrapAnywhere}`}>{c.localitate ?? '-'}</td>
                <td className="py-2">
                  {c.selectata ? (
                    <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800">
                      Activă
                    </span>
                  ) : (
                    <button
                      type="button"
                      onClick={() => onSelect(c.id)}
                      className="text-xs text-blue-600 hover:underline"
                    >
                      Selectează
                    </button>
                  )}
                </td>
                <td className="py-2">
                  <div className="flex flex-wrap gap-2">
                    <button type="button" onClick={() => onEdit(c)} className={smallSecondaryButton}>
                      Editare
                    </button>
                    <button type="button" onClick={() => onDelete(c.id)} className={smallDangerButton}>
                      Șterge
                    </button>
                  </div>
                </td>
              </tr>
            ))
          )}
        </tbody>
      </table>
    </SettingsCard>
  );
}
