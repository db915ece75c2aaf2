import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { UNSAVED_QUESTION } from '../../lib/unsavedChanges';
import { SHELL_OPS } from '../../shell/facilities';
import { useAppStore } from '../../shell/store';
import { resetStore } from '../../test/fakeCore';
import { articol, installScreensCore, installShellFacilities, partner } from '../../test/fakeScreensCore';
import { renderAt } from '../../test/renderApp';

// The add-or-edit form the clients and articles screens share: typed work is dropped only once the user agrees.

const SWITCH_NOTICE = 'Firma activă s-a schimbat: formularul început pentru firma anterioară a fost închis.';

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const selector = () => screen.getByRole('combobox', { name: 'Firma activă' }) as HTMLSelectElement;

beforeEach(() => {
  resetStore();
});

describe.each([
  {
    screenName: 'clients',
    path: '/clienti',
    title: 'Clienți',
    add: '+ Adaugă client',
    form: 'partner-form',
    edit: 'Editare',
    records: { partners: [partner({ id: 1, denumire: 'Zeta SRL' })] },
  },
  {
    screenName: 'articles',
    path: '/articole',
    title: 'Articole',
    add: '+ Adaugă articol',
    form: 'article-form',
    edit: 'Editează',
    records: { articole: [articol({ id: 1, denumire: 'Zeta SRL' })] },
  },
])('the $screenName form', ({ path, title, add, form, edit, records }) => {
  async function open() {
    installScreensCore(records);
    const shell = installShellFacilities();
    await renderAt(path);
    await screen.findByRole('heading', { name: title });
    await waitFor(() => expect(selector().value).toBe('7'));
    const asked = () =>
      shell.mock.calls
        .filter(([op]) => op === SHELL_OPS.ask)
        .map((call) => (call as unknown as [string, { message: string }])[1].message);
    return { shell, asked };
  }
  const editRow = async () =>
    within((await screen.findByText('Zeta SRL', { selector: 'td' })).closest('tr') as HTMLElement).getByRole('button', {
      name: edit,
    });

  it('asks before the header, another record, a link or "Ieșire" drops what was typed; no keeps it all', async () => {
    const { shell, asked } = await open();
    fireEvent.click(screen.getByRole('button', { name: add }));
    fireEvent.change(field('Denumire *'), { target: { value: 'Început' } });
    shell.mockImplementation(async () => false);

    await act(async () => {
      fireEvent.change(selector(), { target: { value: '9' } });
    });
    fireEvent.click(await editRow());
    fireEvent.click(screen.getByRole('button', { name: add }));
    await act(async () => {
      fireEvent.click(screen.getByRole('link', { name: 'Acasă' }));
    });
    fireEvent.click(within(screen.getByTestId(form)).getByRole('button', { name: 'Ieșire' }));
    await act(async () => {});
    expect(asked()).toEqual(Array(5).fill(UNSAVED_QUESTION));
    expect(useAppStore.getState().activeCompany?.id).toBe(7);
    expect(selector().value).toBe('7');
    expect(screen.getByRole('heading', { name: title })).toBeTruthy();
    expect(field('Denumire *').value).toBe('Început');

    // Yes to "Ieșire": the form closes; opened again untouched, another record replaces it without a question.
    shell.mockImplementation(async () => true);
    fireEvent.click(within(screen.getByTestId(form)).getByRole('button', { name: 'Ieșire' }));
    await waitFor(() => expect(screen.queryByTestId(form)).toBeNull());
    fireEvent.click(screen.getByRole('button', { name: add }));
    fireEvent.click(await editRow());
    await waitFor(() => expect(field('Denumire *').value).toBe('Zeta SRL'));
    expect(asked()).toHaveLength(6);
  });

  it('a yes to the header closes the form with a notice, which goes with the next action', async () => {
    const { asked } = await open();
    fireEvent.click(screen.getByRole('button', { name: add }));
    fireEvent.change(field('Denumire *'), { target: { value: 'Început' } });
    fireEvent.change(selector(), { target: { value: '9' } });
    await waitFor(() => expect(useAppStore.getState().activeCompany?.id).toBe(9));
    expect(asked()).toEqual([UNSAVED_QUESTION]);
    expect(screen.queryByTestId(form)).toBeNull();
    expect(screen.getByRole('status').textContent).toBe(SWITCH_NOTICE);

    fireEvent.click(screen.getByRole('button', { name: add }));
    await act(async () => {});
    expect(screen.queryByRole('status')).toBeNull();
    // The form of the company left holds nothing any more: leaving asks nothing.
    await act(async () => {
      fireEvent.click(screen.getByRole('link', { name: 'Acasă' }));
    });
    await waitFor(() => expect(screen.queryByRole('heading', { name: title })).toBeNull());
    expect(asked()).toHaveLength(1);
  });
});
