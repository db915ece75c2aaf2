import { useEffect, useState } from 'react';
import { Link, useNavigate } from 'react-router-dom';
import { anafApi } from '../../api/anaf';
import { useActiveCompanyKnown, useCompanies } from '../../api/queries';
import type { DashboardStats } from '../../api/types';
import { AdCarousel } from '../../shell/AdCarousel';
import { ADD_COMPANY_STATE } from '../../shell/NoActiveCompany';
import { useAppStore } from '../../shell/store';
import { primaryButton, secondaryButton } from '../../lib/controls';
import { formatCount } from '../../lib/plural';
import { dashboardBanners, dashboardView, receivedValueLines, type Banner } from './dashboardRules';

const BANNER_TONES: Record<Banner['tone'], string> = {
  yellow: 'border-yellow-300 bg-yellow-50 text-yellow-900',
  blue: 'border-blue-300 bg-blue-50 text-blue-900',
  green: 'border-green-300 bg-green-50 text-green-900',
  red: 'border-red-300 bg-red-50 text-red-900',
};

/** The first screen: a welcome without an active company, else the company's e-invoicing counters. */
export function DashboardPage() {
  const company = useAppStore((s) => s.activeCompany);
  const companies = useCompanies();
  const known = useActiveCompanyKnown() && !companies.isPending;
  const firmaId = company?.id;
  const testMode = company?.mod_test;
  const [fetch, setFetch] = useState<{ stats: DashboardStats | null; loading: boolean; failed: boolean }>({
    stats: null,
    loading: false,
    failed: false,
  });

  // Fetched again when the company or its TEST/PROD mode changes: seven of the counters belong to the mode.
  useEffect(() => {
    setFetch({ stats: null, loading: firmaId !== undefined, failed: false });
    if (firmaId === undefined) return;
    let current = true;
    anafApi
      .getDashboardStats(firmaId)
      .then((stats) => current && setFetch({ stats, loading: false, failed: false }))
      .catch(() => current && setFetch({ stats: null, loading: false, failed: true }));
    return () => {
      current = false;
    };
  }, [firmaId, testMode]);

  const view = dashboardView(known, company !== null, companies.data?.length, fetch);

  if (view === 'pending') return <section data-screen="DashboardPage" />;
  if (view === 'welcome-steps' || view === 'welcome-select') {
    return (
      <section data-screen="DashboardPage" className="space-y-6">
        <div className="mx-auto max-w-2xl rounded-lg border bg-white p-8 text-center shadow-sm">
          <h1 className="mb-4 text-2xl font-bold">Bine ai venit în Quorvane Desktop</h1>
          {view === 'welcome-select' ? (
            <p>Selectează o firmă din meniul din header pentru a continua.</p>
          ) : (
            <WelcomeSteps />
          )}
        </div>
        <AdCarousel />
      </section>
    );
  }
  if (view !== 'stats' || !fetch.stats || !company) {
    return (
      <section data-screen="DashboardPage">
        <p className="py-8 text-center">
          {view === 'failed' ? 'Nu s-au putut încărca statisticile.' : 'Se încarcă...'}
        </p>
      </section>
    );
  }
  return <Statistics stats={fetch.stats} name={company.denumire} cui={company.cui} />;
}

function Statistics({ stats, name, cui }: { stats: DashboardStats; name: string; cui: string }) {
  const navigate = useNavigate();
  const cards: { label: string; value: string[]; under: string; to?: string }[] = [
    {
      label: 'Facturi primite',
      value: [formatCount(stats.total_primite)],
      under: `${formatCount(stats.cu_pdf)} cu PDF`,
      to: '/primite',
    },
    { label: 'Facturi depuse', value: [formatCount(stats.total_depuse)], under: 'la ANAF SPV', to: '/depuse' },
    { label: 'Facturi emise', value: [formatCount(stats.facturi_emise)], under: 'în aplicație', to: '/depunere' },
    { label: 'Valoare primite', value: receivedValueLines(stats), under: 'total cu TVA' },
  ];
  return (
    <section data-screen="DashboardPage" className="space-y-6">
      <div>
        <h1 className="text-2xl font-bold">Acasă</h1>
        <p className="text-gray-600">
          {name} — CUI {cui}
        </p>
      </div>
      <div className="space-y-2">
        {dashboardBanners(stats).map((b) => (
          <button
            key={b.to + b.tone}
            type="button"
            data-banner={b.tone}
            onClick={() => navigate(b.to)}
            className={`flex w-full items-center gap-3 rounded border px-4 py-3 text-left text-sm ${BANNER_TONES[b.tone]}`}
          >
            <span aria-hidden>!</span>
            <span className="flex-1">{b.text}</span>
            <span aria-hidden>›</span>
          </button>
        ))}
      </div>
      <div className="grid grid-cols-2 gap-4 xl:grid-cols-4">
        {cards.map((card) => {
          const body = (
            <>
              <div className="text-xs font-medium uppercase text-gray-500">{card.label}</div>
              {card.value.map((v) => (
                <div key={v} className="text-2xl font-bold">
                  {v}
                </div>
              ))}
              <div className="text-xs text-gray-500">{card.under}</div>
            </>
          );
          return card.to ? (
            <button
              key={card.label}
              type="button"
              data-card={card.label}
              onClick={() => navigate(card.to as string)}
              className="rounded-lg border bg-white p-4 text-left shadow-sm hover:shadow"
            >
              {body}
            </button>
          ) : (
            <div key={card.label} data-card={card.label} className="rounded-lg border bg-white p-4 shadow-sm">
              {body}
            </div>
          );
        })}
      </div>
      <AdCarousel />
    </section>
  );
}

const STEPS: { title: string; before: string; link: [string, string]; after: string }[] = [
  {
    title: 'Adaugă firma ta',
    before: 'Mergi la',
    link: ['Setări generale', '/setari'],
    after: 'și adaugă firma. Completează CUI-ul și apasă butonul ANAF pentru completare automată a datelor.',
  },
  {
    title: 'Configurează o serie de numerotare',
    before: 'Din meniul',
    link: ['Serii', '/serii'],
    after: 'adaugă cel puțin o serie (ex: FACT pentru facturi).',
  },
  {
    title: 'Autorizare ANAF',
    before: 'Pentru a transmite și primi facturi de la ANAF, mergi la',
    link: ['Autorizare', '/autorizare'],
    after: 'și urmează pașii pentru obținerea token-ului OAuth. Vei avea nevoie de certificat digital.',
  },
  {
    title: 'Emite prima factură',
    before: 'După configurare, poți crea facturi din meniul',
    link: ['Facturi', '/facturi'],
    after: ', le poți transmite la ANAF și descărca facturile primite.',
  },
];

function WelcomeSteps() {
  return (
    <div className="space-y-4 text-left">
      <p>Pentru a începe, urmează pașii de mai jos:</p>
      <ol className="space-y-3">
        {STEPS.map((step, i) => (
          <li key={step.title} className="flex gap-3">
            <span
              className={`flex h-7 w-7 shrink-0 items-center justify-center rounded-full text-sm font-bold text-white ${i < 3 ? 'bg-blue-600' : 'bg-gray-400'}`}
            >
              {i + 1}
            </span>
            <div>
              <h2 className="font-semibold">{step.title}</h2>
              <p className="text-sm text-gray-600">
                {step.before}{' '}
                <Link to={step.link[1]} className="text-blue-600 hover:underline">
                  {step.link[0]}
                </Link>
                {step.after.startsWith(',') ? '' : ' '}
                {step.after}
              </p>
            </div>
          </li>
        ))}
      </ol>
      <div className="flex justify-center gap-3 pt-2">
        <Link to="/setari" state={ADD_COMPANY_STATE} className={primaryButton}>
          Adaugă firma
        </Link>
        <Link to="/documentatie" className={secondaryButton}>
          Documentație
        </Link>
      </div>
    </div>
  );
}
