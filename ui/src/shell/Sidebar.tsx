import { useState } from 'react';
import { NavLink, useLocation } from 'react-router-dom';
import { APP_VERSION, MAKER } from '../config';
import { ExternalLink } from '../lib/ExternalLink';
import { isGroupCurrent, isNavGroup, SidebarNav, type NavGroup, type NavLinkEntry } from './navigation';
import { useAppStore } from './store';

function linkClass({ isActive }: { isActive: boolean }): string {
  return `block rounded px-3 py-2 text-sm ${isActive ? 'bg-slate-700 text-white' : 'text-slate-300 hover:bg-slate-800 hover:text-white'}`;
}

function Link({ entry }: { entry: NavLinkEntry }) {
  return (
    <NavLink to={entry.to} end={entry.end ?? false} className={linkClass}>
      {entry.label}
    </NavLink>
  );
}

function Chevron({ up }: { up: boolean }) {
  return (
    <svg viewBox="0 0 20 20" className="h-4 w-4" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true">
      <path d={up ? 'M5 12l5-5 5 5' : 'M5 8l5 5 5-5'} strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

function Group({ group }: { group: NavGroup }) {
  const { pathname } = useLocation();
  const current = isGroupCurrent(group, pathname);
  // Only the first drawing follows the route; afterwards the group opens and closes by its button alone.
  const [open, setOpen] = useState(current);
  return (
    <div>
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className={`flex w-full items-center justify-between rounded px-3 py-2 text-sm ${current ? 'bg-slate-800 text-white' : 'text-slate-300 hover:bg-slate-800 hover:text-white'}`}
      >
        <span>{group.label}</span>
        <Chevron up={open} />
      </button>
      {open && (
        <div className="ml-4 mt-1 space-y-1 border-l border-slate-700 pl-2">
          {group.children.map((child) => (
            <Link key={child.to} entry={child} />
          ))}
        </div>
      )}
    </div>
  );
}

// Its width follows the text size only while the window has room for it (17.5% of a 1280-pixel window is the width at
// the default size): at the largest sizes the pages keep room for their tables, and a long entry wraps instead.
const WIDTH = 'w-[min(14rem,17.5vw)]';

export function Sidebar() {
  const open = useAppStore((s) => s.sidebarOpen);
  return (
    <aside
      data-testid="sidebar"
      data-open={open}
      className={`flex shrink-0 flex-col overflow-hidden bg-slate-900 text-white transition-[width] duration-200 ${open ? WIDTH : 'w-0'}`}
    >
      <div className={`${WIDTH} px-4 py-4 text-lg font-bold`}>
        Quorvane
        <br />
        <span className="text-sm font-normal text-slate-400">Desktop v{APP_VERSION}</span>
      </div>
      <nav className={`${WIDTH} flex-1 space-y-1 overflow-y-auto px-2 group-data-[locked=true]:overflow-hidden`}>
        {SidebarNav.map((entry) =>
          isNavGroup(entry) ? <Group key={entry.label} group={entry} /> : <Link key={entry.to} entry={entry} />,
        )}
      </nav>
      <div className={`flex ${WIDTH} justify-center py-4`}>
        <ExternalLink href={MAKER.siteUrl} title={MAKER.siteName}>
          <img
            src="/logo-brand.png"
            alt={MAKER.shortName}
            className="h-12 w-12 rounded-full bg-white object-contain shadow-md"
          />
        </ExternalLink>
      </div>
    </aside>
  );
}
