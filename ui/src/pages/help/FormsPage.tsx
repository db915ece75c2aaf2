import { useState } from 'react';
import { ExternalLink } from '../../lib/ExternalLink';
import { ALL_CATEGORIES, anafFormCategories, filterForms } from './anafForms';
import { controlClass } from '../../lib/controls';

export function FormsPage() {
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState(ALL_CATEGORIES);
  const groups = filterForms(search, category);

  return (
    <section data-screen="FormsPage">
      <h1 className="text-2xl font-bold text-gray-900">Formulare ANAF</h1>
      <p className="mt-1 text-sm text-gray-600">Formulare și declarații ANAF disponibile pentru descărcare</p>

      <div className="mt-4 flex flex-col gap-3 sm:flex-row">
        <input
          type="text"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          placeholder="Caută după cod sau nume..."
          className={`${controlClass} flex-1`}
        />
        <select
          aria-label="Categorie"
          value={category}
          onChange={(event) => setCategory(event.target.value)}
          className={controlClass}
        >
          <option value={ALL_CATEGORIES}>Toate categoriile</option>
          {anafFormCategories.map((c) => (
            <option key={c} value={c}>
              {c}
            </option>
          ))}
        </select>
      </div>

      {groups.length === 0 ? (
        <p className="mt-8 text-center text-gray-500">Niciun formular găsit pentru căutarea curentă.</p>
      ) : (
        groups.map((group) => (
          <div key={group.categorie} className="mt-6">
            <h2 className="border-b border-gray-200 pb-1 text-lg font-semibold text-gray-800">{group.categorie}</h2>
            <div className="mt-3 grid grid-cols-1 gap-3 sm:grid-cols-2">
              {group.forms.map((form) => (
                <div
                  key={form.cod}
                  data-form={form.cod}
                  className="flex items-start gap-3 rounded-lg border border-gray-200 bg-white p-4"
                >
                  <span className="rounded bg-blue-100 px-2 py-1 text-xs font-bold text-blue-800">{form.cod}</span>
                  <div className="min-w-0 flex-1">
                    <h3 className="text-sm font-semibold text-gray-900">{form.nume}</h3>
                    <p className="mt-1 text-xs text-gray-500">{form.descriere}</p>
                  </div>
                  <ExternalLink
                    href={form.url}
                    title="Deschide pe site-ul ANAF"
                    className="whitespace-nowrap text-sm font-medium text-green-700 hover:text-green-800"
                  >
                    Deschide
                  </ExternalLink>
                </div>
              ))}
            </div>
          </div>
        ))
      )}

      <div className="mt-8 rounded-lg border border-amber-200 bg-amber-50 p-4 text-sm text-amber-900">
        <strong>Notă:</strong> Link-urile deschid paginile oficiale ANAF de unde puteți descărca sau completa online
        formularele. Asigurați-vă că aveți instalat software-ul ANAF necesar (Adobe Reader, Java) pentru completarea
        formularelor PDF interactive.
      </div>
    </section>
  );
}
