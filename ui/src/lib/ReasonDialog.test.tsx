import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useReasonDialog, type ReasonDialog } from './ReasonDialog';

let api: ReasonDialog;

function Screen() {
  api = useReasonDialog();
  return (
    <div>
      <button type="button">Sub dialog</button>
      {api.dialog}
    </div>
  );
}

/** Opens the dialog; the answer comes back wrapped, since awaiting a bare promise would wait for the answer itself. */
function open(options: Parameters<ReasonDialog['ask']>[0] = { title: 'Motivul anulării facturii:' }) {
  let answer!: Promise<string | null>;
  act(() => {
    answer = api.ask(options);
  });
  return { answer };
}

describe('reason dialog', () => {
  it('asks in the page: the text field has the focus and the screen under it is inert until it closes', async () => {
    const { container } = render(<Screen />);
    const { answer } = open();
    const field = screen.getByRole('textbox', { name: 'Motiv' });
    expect(field.getAttribute('placeholder')).toBe('Motiv...');
    expect(screen.getByRole('dialog', { name: 'Motivul anulării facturii:' })).toBeTruthy();
    expect(document.activeElement).toBe(field);
    expect(container.hasAttribute('inert')).toBe(true);
    expect(screen.getByTestId('reason-dialog').closest('[inert]')).toBeNull();

    fireEvent.change(field, { target: { value: 'Client greșit' } });
    fireEvent.click(screen.getByRole('button', { name: 'Confirmă anulare' }));
    await expect(answer).resolves.toBe('Client greșit');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(container.hasAttribute('inert')).toBe(false);
  });

  it('confirms with Enter, under the caller\u2019s own label and button', async () => {
    render(<Screen />);
    const { answer } = open({
      title: 'Anulare chitanță',
      label: 'Motivul anulării',
      confirmLabel: 'Anulează chitanța',
    });
    const field = screen.getByRole('textbox', { name: 'Motivul anulării' });
    fireEvent.change(field, { target: { value: 'dublură' } });
    expect(screen.getByRole('button', { name: 'Anulează chitanța' })).toBeTruthy();
    fireEvent.submit(field.closest('form')!);
    await expect(answer).resolves.toBe('dublură');
  });

  it('takes a reason of several lines in its text area; Enter breaks the line instead of confirming', async () => {
    render(<Screen />);
    const { answer } = open({ title: 'Anulare chitanță', label: 'Motiv anulare *', multiline: true });
    const field = screen.getByRole('textbox', { name: 'Motiv anulare *' });
    expect(field.tagName).toBe('TEXTAREA');
    expect(field.getAttribute('placeholder')).toBe('Motiv...');
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: 'Plată returnată\nde bancă' } });
    fireEvent.click(screen.getByRole('button', { name: 'Confirmă anulare' }));
    await expect(answer).resolves.toBe('Plată returnată\nde bancă');
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Escape' })],
    ['the close cross', () => fireEvent.click(screen.getByRole('button', { name: 'Închide' }))],
    ['"Renunță"', () => fireEvent.click(screen.getByRole('button', { name: 'Renunță' }))],
  ])('closing with %s answers null, whatever was typed', async (_how, close) => {
    const { container } = render(<Screen />);
    const { answer } = open();
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'nu contează' } });
    close();
    await expect(answer).resolves.toBeNull();
    expect(container.hasAttribute('inert')).toBe(false);
  });

  it.each([
    ['empty', ''],
    ['spaces only', '   '],
    ['a tab and a line break', '\t\n'],
  ])('a blank reason (%s) can be neither clicked nor submitted with Enter', async (_case, blank) => {
    render(<Screen />);
    const { answer } = open();
    const field = screen.getByRole('textbox');
    const confirm = screen.getByRole('button', { name: 'Confirmă anulare' }) as HTMLButtonElement;
    fireEvent.change(field, { target: { value: blank } });
    expect(confirm.disabled).toBe(true);
    fireEvent.submit(field.closest('form')!);
    expect(screen.getByRole('dialog')).toBeTruthy();
    fireEvent.change(field, { target: { value: ' x ' } });
    expect(confirm.disabled).toBe(false);
    fireEvent.click(confirm);
    await expect(answer).resolves.toBe(' x ');
  });

  it('starts empty on every question', async () => {
    render(<Screen />);
    const { answer: first } = open();
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'ceva' } });
    fireEvent.click(screen.getByRole('button', { name: 'Renunță' }));
    await first;
    open();
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('');
  });

  it('leaves no caller waiting when the screen goes away or a second question replaces the first', async () => {
    const { unmount } = render(<Screen />);
    const { answer: replaced } = open();
    const { answer: current } = open({ title: 'Alt motiv' });
    await expect(replaced).resolves.toBeNull();
    expect(screen.getByRole('dialog', { name: 'Alt motiv' })).toBeTruthy();
    unmount();
    await expect(current).resolves.toBeNull();
    expect(document.body.querySelector('[inert]')).toBeNull();
  });
});
