import { useState } from 'react';
import { docSections } from './docSections';
import { smallSecondaryButton } from '../../lib/controls';

export function DocumentationPage() {
  const [open, setOpen] = useState<ReadonlySet<number>>(() => new Set());

  const toggle = (index: number) =>
    setOpen((current) => {
      const next = new Set(current);
      if (next.has(index)) next.delete(index);
      else next.add(index);
      return next;
    });

  return (
    <section data-screen="DocumentationPage">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-bold text-gray-900">Ghid de utilizare</h1>
          <p className="mt-1 text-sm text-gray-600">Documentație completă pentru aplicația Quorvane Desktop</p>
        </div>
        <div className="flex gap-2">
          <button
            type="button"
            onClick={() => setOpen(new Set(docSections.map((_, i) => i)))}
            className={smallSecondaryButton}
          >
            Expandează tot
          </button>
          <button type="button" onClick={() => setOpen(new Set())} className={smallSecondaryButton}>
            Restrânge tot
          </button>
        </div>
      </div>

      <div className="mt-6 space-y-3">
        {docSections.map((section, index) => {
          const isOpen = open.has(index);
          return (
            <div key={section.title} className="rounded-lg border border-gray-200 bg-white">
              <button
                type="button"
                aria-expanded={isOpen}
                onClick={() => toggle(index)}
                className="flex w-full items-center justify-between px-4 py-3 text-left"
              >
                <span className="font-semibold text-gray-900">
                  {index + 1}. {section.title}
                </span>
                <svg
                  viewBox="0 0 20 20"
                  aria-hidden="true"
                  className={`h-4 w-4 text-gray-500 transition-transform duration-200 ${isOpen ? 'rotate-180' : ''}`}
                  fill="none"
                  stroke="currentColor"
                  strokeWidth={2}
                >
                  <path d="M5 8l5 5 5-5" strokeLinecap="round" strokeLinejoin="round" />
                </svg>
              </button>
              {isOpen && (
                <ul className="list-none space-y-1 border-t border-gray-100 px-4 py-3">
                  {section.content.map((item) => (
                    <li key={item} className="text-sm leading-relaxed text-gray-600">
                      {item}
                    </li>
                  ))}
                </ul>
              )}
            </div>
          );
        })}
      </div>
    </section>
  );
}
