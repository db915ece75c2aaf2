import { useState } from 'react';
import type { UseMutationResult, UseQueryResult } from '@tanstack/react-query';
import { errorText } from '../../api/invoke';
import {
  useCreateInvoiceSeries,
  useCreateProformaSeries,
  useCreateReceiptSeries,
  useDeleteInvoiceSeries,
  useDeleteProformaSeries,
  useDeleteReceiptSeries,
  useSetDefaultInvoiceSeries,
  useSetDefaultProformaSeries,
  useSetDefaultReceiptSeries,
} from '../../api/mutations';
import { useInvoiceSeries, useProformaSeries, useReceiptSeries } from '../../api/queries';
import type { Serie } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { useAppStore } from '../../shell/store';
import { nextSeriesNumber, seriesStartFrom } from './series';
import { NumberField } from '../../lib/NumberField';
import { NoActiveCompany } from '../../shell/NoActiveCompany';
import { primaryButton } from '../../lib/controls';

type CreateVars = { firmaId: number; serie: string; numarStart?: number | null };
type DefaultVars = { firmaId: number; serieId: number };

interface SeriesKind {
  title: string;
  placeholder: string;
  /** The kind as the messages name it: "facturi", "proforme", "chitanțe". */
  plural: string;
  list: UseQueryResult<Serie[]>;
  create: UseMutationResult<Serie, string, CreateVars>;
  remove: UseMutationResult<null, string, number>;
  setDefault: UseMutationResult<Serie, string, DefaultVars>;
}

interface Banners {
  setError: (text: string) => void;
  setSuccess: (text: string) => void;
}

export function SeriesPage() {
  const company = useAppStore((s) => s.activeCompany);
  const firmaId = company?.id;
  const kinds: SeriesKind[] = [
    {
      title: 'Serii facturi',
      placeholder: 'Ex: FACT',
      plural: 'facturi',
      list: useInvoiceSeries(firmaId),
      create: useCreateInvoiceSeries(),
      remove: useDeleteInvoiceSeries(),
      setDefault: useSetDefaultInvoiceSeries(),
    },
    {
      title: 'Serii proforme',
      placeholder: 'Ex: PROF',
      plural: 'proforme',
      list: useProformaSeries(firmaId),
      create: useCreateProformaSeries(),
      remove: useDeleteProformaSeries(),
      setDefault: useSetDefaultProformaSeries(),
    },
    {
      title: 'Serii chitanțe',
      placeholder: 'Ex: CHT',
      plural: 'chitanțe',
      list: useReceiptSeries(firmaId),
      create: useCreateReceiptSeries(),
      remove: useDeleteReceiptSeries(),
      setDefault: useSetDefaultReceiptSeries(),
    },
  ];
  const [error, setError] = useState('');
  const [success, setSuccess] = useState('');

  if (!company) {
    return (
      <section data-screen="SeriesPage" className="py-16 text-center text-gray-600">
        <NoActiveCompany>Selectează o firmă din meniul de sus pentru a gestiona seriile.</NoActiveCompany>
      </section>
    );
  }

  return (
    <section data-screen="SeriesPage" className="space-y-4">
      <div>
        <h1 className="text-2xl font-bold">Serii documente</h1>
        <p className="text-sm text-gray-600">{`${company.denumire} — Gestionare serii facturi, proforme și chitanțe`}</p>
      </div>
      {error !== '' && (
        <div
          role="alert"
          className="flex items-start justify-between rounded border border-red-300 bg-red-50 px-4 py-2 text-sm text-red-800"
        >
          <span data-message>{error}</span>
          <button type="button" onClick={() => setError('')} className="ml-4 font-bold">
            X
          </button>
        </div>
      )}
      {success !== '' && (
        <div
          role="status"
          className="flex items-start justify-between rounded border border-green-300 bg-green-50 px-4 py-2 text-sm text-green-800"
        >
          <span data-message>{success}</span>
          <button type="button" onClick={() => setSuccess('')} className="ml-4 font-bold">
            X
          </button>
        </div>
      )}
      {kinds.map((kind) => (
        <SeriesCard key={kind.plural} kind={kind} firmaId={company.id} banners={{ setError, setSuccess }} />
      ))}
    </section>
  );
}

function SeriesCard({ kind, firmaId, banners }: { kind: SeriesKind; firmaId: number; banners: Banners }) {
  const [prefix, setPrefix] = useState('');
  const [start, setStart] = useState('1');
  const fieldId = `serie-${kind.plural}`;

  const add = async () => {
    const serie = prefix.trim().toUpperCase();
    if (serie === '') {
      banners.setError(`Introduceți un prefix de serie pentru ${kind.plural}.`);
      return;
    }
    const numarStart = seriesStartFrom(start);
    if (!numarStart.ok) {
      banners.setError(numarStart.message);
      return;
    }
    banners.setError('');
    try {
      await kind.create.mutateAsync({ firmaId, serie, numarStart: numarStart.value });
      setPrefix('');
      setStart('1');
      banners.setSuccess(`Serie ${kind.plural} adăugată cu succes.`);
    } catch (e) {
      banners.setError(errorText(e));
    }
  };

  const remove = async (serie: Serie) => {
    if (!(await confirmAction('Ești sigur că vrei să ștergi această serie?', 'Confirmare ștergere'))) return;
    try {
      await kind.remove.mutateAsync(serie.id);
      banners.setSuccess('Serie ștearsă.');
    } catch (e) {
      banners.setError(errorText(e));
    }
  };

  const makeDefault = async (serie: Serie) => {
    try {
      await kind.setDefault.mutateAsync({ firmaId, serieId: serie.id });
      banners.setSuccess('Serie implicită actualizată.');
    } catch (e) {
      banners.setError(errorText(e));
    }
  };

  const rows = kind.list.data ?? [];
  return (
    <div
      data-testid={`series-card-${kind.plural}`}
      className="rounded-lg border border-gray-200 bg-white p-4 shadow-sm"
    >
      <h2 className="mb-3 text-lg font-semibold">{kind.title}</h2>
      <div className="mb-4 flex flex-wrap items-end gap-3">
        <div>
          <label htmlFor={`${fieldId}-prefix`} className="mb-1 block text-xs font-medium text-gray-600">
            Serie nouă
          </label>
          <input
            id={`${fieldId}-prefix`}
            type="text"
            maxLength={10}
            placeholder={kind.placeholder}
            value={prefix}
            onChange={(e) => setPrefix(e.target.value.toUpperCase())}
            className="w-40 rounded border border-gray-300 px-3 py-1.5 text-sm"
          />
        </div>
        <div>
          <label htmlFor={`${fieldId}-start`} className="mb-1 block text-xs font-medium text-gray-600">
            Nr. început
          </label>
          <NumberField
            id={`${fieldId}-start`}
            label="Nr. început"
            maxDecimals={0}
            allowNegative
            value={start}
            onChange={setStart}
            className="w-28 rounded border border-gray-300 px-3 py-1.5 text-sm"
          />
        </div>
        <button type="button" onClick={() => void add()} disabled={kind.create.isPending} className={primaryButton}>
          Adaugă serie
        </button>
      </div>
      {kind.list.isLoading ? (
        <p className="text-sm text-gray-500">Se încarcă...</p>
      ) : rows.length === 0 ? (
        <p className="text-sm text-gray-500">{`Nu există serii. Adaugă prima serie de ${kind.plural}.`}</p>
      ) : (
        <table className="w-full text-left text-sm">
          <thead className="border-b border-gray-200 bg-gray-50 text-xs uppercase text-gray-500">
            <tr>
              <th className="px-3 py-2">Serie</th>
              <th className="px-3 py-2">Nr. început</th>
              <th className="px-3 py-2">Următorul nr.</th>
              <th className="px-3 py-2">Implicită</th>
              <th className="px-3 py-2">Acțiuni</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((s) => (
              <tr key={s.id} className="border-b border-gray-100">
                <td className="px-3 py-2 font-medium">{s.serie}</td>
                <td className="px-3 py-2">{s.numar_start ?? 1}</td>
                <td className="px-3 py-2">{nextSeriesNumber(s)}</td>
                <td className="px-3 py-2">
                  {s.implicita ? (
                    <span className="rounded-full bg-green-100 px-2 py-0.5 text-xs font-medium text-green-800">Da</span>
                  ) : (
                    <button
                      type="button"
                      onClick={() => void makeDefault(s)}
                      className="text-xs text-blue-600 hover:underline"
                    >
                      Setează
                    </button>
                  )}
                </td>
                <td className="px-3 py-2">
                  <button
                    type="button"
                    onClick={() => void remove(s)}
                    className="text-xs font-medium text-red-600 hover:underline"
                  >
                    Șterge
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
