// The sidebar's navigation, in its fixed order. The invoice detail and editor, the receipt detail and the import
// screen have no entry of their own.

export interface NavLinkEntry {
  to: string;
  label: string;
  /** Current only on exactly this path, not below it. */
  end?: boolean;
}

export interface NavGroup {
  label: string;
  children: NavLinkEntry[];
}

export type NavEntry = NavLinkEntry | NavGroup;

export const SidebarNav: readonly NavEntry[] = [
  { to: '/', label: 'Acasă', end: true },
  {
    label: 'Facturare',
    children: [
      { to: '/facturi', label: 'Facturi' },
      { to: '/proforme', label: 'Proforme' },
      { to: '/clienti', label: 'Clienți' },
      { to: '/articole', label: 'Articole' },
      { to: '/serii', label: 'Serii' },
      { to: '/incasari', label: 'Încasări' },
    ],
  },
  {
    label: 'SPV ANAF',
    children: [
      { to: '/depunere', label: 'Transmitere' },
      { to: '/primite', label: 'Primite' },
      { to: '/depuse', label: 'Depuse' },
      { to: '/erori', label: 'Erori' },
      { to: '/formulare', label: 'Formulare' },
    ],
  },
  {
    label: 'Setări',
    children: [
      { to: '/setari', label: 'Setări generale' },
      { to: '/autorizare', label: 'Autorizare' },
    ],
  },
  { to: '/documentatie', label: 'Documentație' },
  { to: '/despre', label: 'Despre' },
];

export function isNavGroup(entry: NavEntry): entry is NavGroup {
  return 'children' in entry;
}

/** A group is current while the path is one of its children's routes or lies below one. */
export function isGroupCurrent(group: NavGroup, pathname: string): boolean {
  return group.children.some((child) => pathname === child.to || pathname.startsWith(`${child.to}/`));
}
