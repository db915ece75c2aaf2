// Settings built into the interface. The maker's API host is shared with the shell: its content security policy
// (connect-src) must admit exactly this origin, or the advertisements and the newsletter cannot reach it.

/** Equals the version of the application's configuration; the sidebar and the about page show it. */
export const APP_VERSION = '1.0.1';

const DEFAULT_MAKER_API_BASE = 'https://api.brindavel.ro';

function apiBase(value: string | undefined): string {
  const text = (value ?? '').trim().replace(/\/+$/, '');
  return text === '' ? DEFAULT_MAKER_API_BASE : text;
}

/** The maker's public API (advertisements, newsletter); a build may point it elsewhere with VITE_MAKER_API_BASE. */
export const MAKER_API_BASE = apiBase(import.meta.env.VITE_MAKER_API_BASE);
export const ADS_URL = `${MAKER_API_BASE}/api/ads`;
export const NEWSLETTER_URL = `${MAKER_API_BASE}/api/newsletter/subscribe`;

/** The maker, as the sidebar, the about page and the documents name it. */
export const MAKER = {
  siteUrl: 'https://brindavel.ro',
  siteName: 'brindavel.ro',
  shortName: 'Brindavel',
  chatUrl: 'https://wa.me/40700000000',
  legalName: 'BRINDAVEL SOFTWARE SRL',
  cui: '40000000',
  town: 'Cluj-Napoca',
  county: 'Cluj',
  street: 'Str. Memorandumului nr. 28',
  emailExample: 'nume@exemplu.ro',
} as const;

/** The tax authority's static-pages site, which holds the declaration forms. */
export const ANAF_STATIC_BASE = 'https://static.anaf.ro';
