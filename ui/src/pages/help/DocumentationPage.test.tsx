import { fireEvent, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { installFakeCore, resetStore } from '../../test/fakeCore';
import { renderAt } from '../../test/renderApp';
import { docSections } from './docSections';

const header = (title: string) => screen.getByRole('button', { name: title });
const isOpen = (title: string) => header(title).getAttribute('aria-expanded') === 'true';

beforeEach(() => {
  resetStore();
  installFakeCore({ activeId: null });
});

describe('documentation', () => {
  it('numbers the items of every section from 1', () => {
    expect(docSections).toHaveLength(11);
    for (const section of docSections) {
      section.content.forEach((item, i) => expect(item.startsWith(`${i + 1}. `)).toBe(true));
    }
  });

  it('arrives with all eleven sections closed', async () => {
    await renderAt('/documentatie');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Ghid de utilizare');
    expect(screen.queryAllByRole('listitem')).toHaveLength(0);
    expect(header('1. Primii pași')).toBeTruthy();
    expect(header('11. Autorizare ANAF')).toBeTruthy();
  });

  it('toggles each section alone, and expands or collapses all', async () => {
    await renderAt('/documentatie');
    fireEvent.click(header('2. Facturi'));
    fireEvent.click(header('5. Proforme'));
    expect([isOpen('2. Facturi'), isOpen('5. Proforme'), isOpen('1. Primii pași')]).toEqual([true, true, false]);
    expect(
      screen.getByText('1. Din meniul Facturi, apasă butonul "Factură nouă" pentru a crea o factură.'),
    ).toBeTruthy();
    fireEvent.click(header('2. Facturi'));
    expect([isOpen('2. Facturi'), isOpen('5. Proforme')]).toEqual([false, true]);

    fireEvent.click(screen.getByRole('button', { name: 'Expandează tot' }));
    expect(docSections.every((s, i) => isOpen(`${i + 1}. ${s.title}`))).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Restrânge tot' }));
    expect(screen.queryAllByRole('listitem')).toHaveLength(0);
  });

  it('gives the tenth section nine items', async () => {
    await renderAt('/documentatie');
    fireEvent.click(header('10. Setări'));
    const items = screen.getAllByRole('listitem').map((li) => li.textContent ?? '');
    expect(items).toHaveLength(9);
    expect(items[8]).toBe('9. Baza de date se stochează local în folderul AppData al utilizatorului.');
  });
});
