import type { ReactNode } from 'react';

/** Stands in for a screen that is not built yet: its title only. `screen` names the component for tests. */
export function PagePlaceholder({ screen, title, children }: { screen: string; title: string; children?: ReactNode }) {
  return (
    <section data-screen={screen}>
      <h1 className="text-2xl font-bold">{title}</h1>
      {children}
    </section>
  );
}
