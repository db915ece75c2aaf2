import { ANAF_STATIC_BASE } from '../../config';

export interface AnafForm {
  cod: string;
  nume: string;
  descriere: string;
  categorie: string;
  url: string;
}

/** The page of a form on the tax authority's site: its code without the leading "D", then ".html". */
function formUrl(cod: string): string {
  return `${ANAF_STATIC_BASE}/static/10/Anaf/Declaratii_R/${cod.slice(1)}.html`;
}

const rows: readonly [cod: string, nume: string, descriere: string, categorie: string][] = [
  [
    'D100',
    'Declarație privind obligațiile de plată la bugetul de stat',
    'Declarație lunară/trimestrială pentru impozite și taxe datorate bugetului de stat',
    'Declarații fiscale',
  ],
  [
    'D112',
    'Declarație privind obligațiile de plată a contribuțiilor sociale',
    'Declarație lunară privind contribuțiile sociale (CAS, CASS, impozit pe venit)',
    'Declarații fiscale',
  ],
  ['D300', 'Decont de taxă pe valoarea adăugată', 'Decont lunar/trimestrial TVA', 'Declarații fiscale'],
  [
    'D390',
    'Declarație recapitulativă privind livrările/achizițiile intracomunitare',
    'Declarație pentru operațiuni intracomunitare de bunuri și servicii',
    'Declarații fiscale',
  ],
  [
    'D394',
    'Declarație informativă privind livrările/prestările și achizițiile',
    'Declarație informativă detaliată privind operațiunile efectuate pe teritoriul național',
    'Declarații fiscale',
  ],
  [
    'D010',
    'Declarație de înregistrare fiscală (PJ)',
    'Declarație de înregistrare/mențiuni/radiere pentru persoane juridice',
    'Înregistrare fiscală',
  ],
  [
    'D020',
    'Declarație de înregistrare fiscală (PJ străine)',
    'Declarație pentru persoane juridice străine care deschid sediu permanent în România',
    'Înregistrare fiscală',
  ],
  [
    'D070',
    'Declarație de înregistrare fiscală (PF/IF/PFA)',
    'Declarație de înregistrare fiscală pentru persoane fizice/întreprinderi individuale/PFA',
    'Înregistrare fiscală',
  ],
  [
    'D700',
    'Declarație pentru înregistrarea/modificarea categoriilor de obligații fiscale',
    'Declarație pentru modificarea vectorului fiscal',
    'Înregistrare fiscală',
  ],
  [
    'D200',
    'Declarație privind veniturile realizate din România',
    'Declarație anuală pentru veniturile realizate de persoane fizice',
    'Venituri PF',
  ],
  [
    'D205',
    'Declarație informativă privind impozitul reținut la sursă',
    'Declarație privind calcularea și reținerea impozitului pentru fiecare beneficiar de venit',
    'Venituri PF',
  ],
  [
    'D207',
    'Declarație informativă - venituri cu regim de reținere la sursă',
    'Declarație informativă privind impozitul reținut pe veniturile cu regim de reținere la sursă',
    'Venituri PF',
  ],
  [
    'D212',
    'Declarație unică privind impozitul pe venit și contribuțiile sociale',
    'Declarație unică anuală pentru PF - impozit pe venit, CAS, CASS',
    'Venituri PF',
  ],
  [
    'D101',
    'Declarație privind impozitul pe profit',
    'Declarație anuală privind impozitul pe profit datorat',
    'Impozit pe profit',
  ],
  ['D120', 'Decont privind accizele', 'Decont lunar/trimestrial privind accizele', 'Impozit pe profit'],
  [
    'D230',
    'Cerere privind destinația sumei de 3,5% din impozitul anual',
    'Cerere pentru direcționarea a 3,5% din impozitul pe venit către ONG-uri',
    'Altele',
  ],
  [
    'D710',
    'Declarație rectificativă',
    'Declarație rectificativă pentru corectarea declarațiilor depuse anterior',
    'Altele',
  ],
];

export const anafForms: readonly AnafForm[] = rows.map(([cod, nume, descriere, categorie]) => ({
  cod,
  nume,
  descriere,
  categorie,
  url: formUrl(cod),
}));

/** The categories in the order of their first form. */
export const anafFormCategories: readonly string[] = [...new Set(anafForms.map((f) => f.categorie))];

export const ALL_CATEGORIES = 'toate';

/** The forms that pass the search (code, name or description, lower-cased, untrimmed) and the category, grouped. */
export function filterForms(search: string, category: string): { categorie: string; forms: AnafForm[] }[] {
  const needle = search.toLowerCase();
  const groups = new Map<string, AnafForm[]>();
  for (const form of anafForms) {
    const found =
      needle === '' ||
      form.cod.toLowerCase().includes(needle) ||
      form.nume.toLowerCase().includes(needle) ||
      form.descriere.toLowerCase().includes(needle);
    if (!found || (category !== ALL_CATEGORIES && category !== form.categorie)) continue;
    const list = groups.get(form.categorie) ?? [];
    list.push(form);
    groups.set(form.categorie, list);
  }
  return [...groups].map(([categorie, forms]) => ({ categorie, forms }));
}
