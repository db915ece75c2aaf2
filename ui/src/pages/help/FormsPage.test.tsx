import { fireEvent, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeCore, resetStore } from '../../test/fakeCore';
import { renderAt } from '../../test/renderApp';
import { ALL_CATEGORIES, anafForms, filterForms } from './anafForms';

const codes = (search: string, category = ALL_CATEGORIES) =>
  filterForms(search, category).map((g) => [g.categorie, g.forms.map((f) => f.cod)]);

describe('forms table', () => {
  it('holds 17 forms with their pages on the tax authority site', () => {
    expect(anafForms).toHaveLength(17);
    expect(anafForms.find((f) => f.cod === 'D010')?.url).toBe(
      'https://static.anaf.ro/static/10/Anaf/Declaratii_R/010.html',
    );
  });

  it.each([
    [
      '',
      ALL_CATEGORIES,
      [
        ['Declarații fiscale', ['D100', 'D112', 'D300', 'D390', 'D394']],
        ['Înregistrare fiscală', ['D010', 'D020', 'D070', 'D700']],
        ['Venituri PF', ['D200', 'D205', 'D207', 'D212']],
        ['Impozit pe profit', ['D101', 'D120']],
        ['Altele', ['D230', 'D710']],
      ],
    ],
    [
      'decont',
      ALL_CATEGORIES,
      [
        ['Declarații fiscale', ['D300']],
        ['Impozit pe profit', ['D120']],
      ],
    ],
    [
      'd1',
      ALL_CATEGORIES,
      [
        ['Declarații fiscale', ['D100', 'D112']],
        ['Impozit pe profit', ['D101', 'D120']],
      ],
    ],
    [
      'D1',
      ALL_CATEGORIES,
      [
        ['Declarații fiscale', ['D100', 'D112']],
        ['Impozit pe profit', ['D101', 'D120']],
      ],
    ],
    ['TVA', ALL_CATEGORIES, [['Declarații fiscale', ['D300']]]],
    [
      'cass',
      ALL_CATEGORIES,
      [
        ['Declarații fiscale', ['D112']],
        ['Venituri PF', ['D212']],
      ],
    ],
    [
      'pf',
      ALL_CATEGORIES,
      [
        ['Înregistrare fiscală', ['D070']],
        ['Venituri PF', ['D212']],
      ],
    ],
    ['declaratie', ALL_CATEGORIES, []],
    ['D100 ', ALL_CATEGORIES, []],
    ['', 'Altele', [['Altele', ['D230', 'D710']]]],
    ['tva', 'Altele', []],
  ])('search %j in %s', (search, category, expected) => {
    expect(codes(search, category)).toEqual(expected);
  });

  it('finds 14 forms for "declarație" written with its diacritics', () => {
    expect(codes('declarație').flatMap(([, forms]) => forms)).toHaveLength(14);
  });
});

describe('forms page', () => {
  beforeEach(() => {
    resetStore();
    installFakeCore({ activeId: null });
  });

  it('filters, shows the empty text and keeps the note', async () => {
    await renderAt('/formulare');
    fireEvent.change(screen.getByRole('combobox', { name: 'Categorie' }), { target: { value: 'Altele' } });
    fireEvent.change(screen.getByPlaceholderText('Caută după cod sau nume...'), { target: { value: 'tva' } });
    expect(screen.getByText('Niciun formular găsit pentru căutarea curentă.')).toBeTruthy();
    expect(screen.getByText('Notă:')).toBeTruthy();
  });

  it('opens a form in the system browser and stays on the page', async () => {
    const shell = vi.fn(async () => null);
    window.__QUORVANE_IPC__ = { ...window.__QUORVANE_IPC__!, shell };
    const { container } = await renderAt('/formulare');
    const card = container.querySelector('[data-form="D300"]') as HTMLElement;
    const link = within(card).getByRole('link', { name: 'Deschide' });
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noopener noreferrer');
    expect(link.title).toBe('Deschide pe site-ul ANAF');
    const click = fireEvent.click(link);
    expect(click).toBe(false);
    expect(shell).toHaveBeenCalledWith('shell-open:open', {
      path: 'https://static.anaf.ro/static/10/Anaf/Declaratii_R/300.html',
    });
    expect(container.querySelector('[data-screen]')?.getAttribute('data-screen')).toBe('FormsPage');
  });

  it('starts afresh on every visit', async () => {
    const first = await renderAt('/formulare');
    fireEvent.change(screen.getByPlaceholderText('Caută după cod sau nume...'), { target: { value: 'D300' } });
    first.unmount();
    const { container } = await renderAt('/formulare');
    expect(container.querySelectorAll('[data-form]')).toHaveLength(17);
  });
});
