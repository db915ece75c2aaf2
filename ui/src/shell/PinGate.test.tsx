import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { calledCommands } from '../test/fakeIpc';
import { installFakeCore, resetStore } from '../test/fakeCore';
import { renderAt } from '../test/renderApp';
import { PIN_FAILED, PIN_WRONG, pinDigits } from './PinGate';

beforeEach(() => {
  resetStore();
});

const field = () => screen.getByPlaceholderText('----') as HTMLInputElement;
const unlock = () => screen.getByRole('button', { name: /Deblocare|Se verifică/ }) as HTMLButtonElement;

async function openGate(pins: Record<number, string> = { 7: '4321' }) {
  const core = installFakeCore({ pins });
  const view = await renderAt('/');
  await screen.findByTestId('pin-gate');
  return { ...core, view };
}

describe('PIN input', () => {
  it.each([
    ['12ab34', '1234'],
    [' 1 2-3.4 ', '1234'],
    ['12345678', '123456'],
    ['a1b2c3d4e5f6g7', '123456'],
    ['٣٤٥٦', ''],
    ['', ''],
  ])('keeps the digits of %j: %j', (typed, kept) => {
    expect(pinDigits(typed)).toBe(kept);
  });
});

describe('PIN gate', () => {
  it('covers a company with a PIN, focused, with its name', async () => {
    await openGate();
    expect(screen.getByText('Firmă protejată cu PIN')).toBeTruthy();
    expect(screen.getByText('Alfa Construct SRL', { selector: 'p' })).toBeTruthy();
    expect(document.activeElement).toBe(field());
    expect(field().type).toBe('password');
    expect(field().inputMode).toBe('numeric');
  });

  it('never covers a company without a PIN', async () => {
    const { invoke } = installFakeCore();
    await renderAt('/');
    await waitFor(() => expect(calledCommands(invoke)).toContain('has_pin'));
    await act(async () => {});
    expect(screen.queryByTestId('pin-gate')).toBeNull();
  });

  it('needs at least 4 digits: with 3 neither the button nor Enter verifies', async () => {
    const { invoke } = await openGate();
    fireEvent.change(field(), { target: { value: '123' } });
    expect(unlock().disabled).toBe(true);
    fireEvent.submit(field().form!);
    await act(async () => {});
    expect(calledCommands(invoke)).not.toContain('verify_pin');
    fireEvent.change(field(), { target: { value: '1234' } });
    expect(unlock().disabled).toBe(false);
  });

  it('empties the field on a wrong PIN, clears the message on the next digit, and allows any number of tries', async () => {
    const { invoke } = await openGate();
    for (let attempt = 0; attempt < 3; attempt++) {
      fireEvent.change(field(), { target: { value: '1111' } });
      fireEvent.submit(field().form!);
      await screen.findByText(PIN_WRONG);
      expect(field().value).toBe('');
    }
    expect(invoke).toHaveBeenCalledWith('verify_pin', { firmaId: 7, pin: '1111' });
    fireEvent.change(field(), { target: { value: '4' } });
    expect(screen.queryByText(PIN_WRONG)).toBeNull();
  });

  it('keeps the digits when the verification fails', async () => {
    const { state } = await openGate();
    state.failing.verify_pin = 'Database error: locked';
    fireEvent.change(field(), { target: { value: '4321' } });
    fireEvent.click(unlock());
    await screen.findByText(PIN_FAILED);
    expect(field().value).toBe('4321');
    expect(screen.getByTestId('pin-gate')).toBeTruthy();
  });

  it('shows the wait the core imposes after repeated wrong entries, in its own words', async () => {
    const { state } = await openGate();
    const wait = 'Prea multe încercări greșite. Încercați din nou peste 4 secunde.';
    state.failing.verify_pin = wait;
    fireEvent.change(field(), { target: { value: '4321' } });
    fireEvent.click(unlock());
    await screen.findByText(wait);
    expect(screen.queryByText(PIN_FAILED)).toBeNull();
    expect(screen.getByTestId('pin-gate')).toBeTruthy();
  });

  it('opens on the right PIN, and closes again after a TEST/PROD switch or a reload', async () => {
    const { view } = await openGate();
    fireEvent.change(field(), { target: { value: '4321' } });
    fireEvent.click(unlock());
    await waitFor(() => expect(screen.queryByTestId('pin-gate')).toBeNull());

    fireEvent.click(screen.getByRole('button', { name: 'PROD' }));
    await screen.findByTestId('pin-gate');
    expect(field().value).toBe('');

    fireEvent.change(field(), { target: { value: '4321' } });
    fireEvent.click(unlock());
    await waitFor(() => expect(screen.queryByTestId('pin-gate')).toBeNull());

    view.unmount();
    resetStore();
    await renderAt('/');
    await screen.findByTestId('pin-gate');
  });

  it('makes the whole page under it inert and keeps Tab inside, until it opens', async () => {
    await openGate();
    const layout = screen.getByTestId('app-layout');
    expect(layout.closest('[inert]')).not.toBeNull();
    expect(screen.getByTestId('pin-gate').closest('[inert]')).toBeNull();
    // Something drawn into the page while the gate is up is covered as well.
    const late = document.createElement('div');
    document.body.appendChild(late);
    await waitFor(() => expect(late.hasAttribute('inert')).toBe(true));

    const tab = (shiftKey = false) =>
      fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Tab', shiftKey });
    // Fewer than 4 digits: the button is disabled, the field is the only stop.
    tab();
    expect(document.activeElement).toBe(field());
    fireEvent.change(field(), { target: { value: '12' } });
    tab(true);
    expect(document.activeElement).toBe(field());
    fireEvent.change(field(), { target: { value: '1234' } });
    tab();
    expect(document.activeElement).toBe(unlock());
    tab();
    expect(document.activeElement).toBe(field());
    // From the page's body (after a click somewhere) Tab comes back to the gate.
    (document.activeElement as HTMLElement).blur();
    tab();
    expect(document.activeElement).toBe(field());

    fireEvent.change(field(), { target: { value: '4321' } });
    fireEvent.click(unlock());
    await waitFor(() => expect(screen.queryByTestId('pin-gate')).toBeNull());
    expect(layout.closest('[inert]')).toBeNull();
    expect(late.hasAttribute('inert')).toBe(false);
    late.remove();
  });

  it('asks again when returning to a company that was unlocked before', async () => {
    await openGate({ 7: '4321', 9: '9999' });
    fireEvent.change(field(), { target: { value: '4321' } });
    fireEvent.click(unlock());
    await waitFor(() => expect(screen.queryByTestId('pin-gate')).toBeNull());

    const selector = screen.getByRole('combobox', { name: 'Firma activă' });
    fireEvent.change(selector, { target: { value: '9' } });
    await screen.findByText('Beta Trans SRL', { selector: 'p' });
  });

  it('reads "Se verifică..." while verifying', async () => {
    const { invoke } = await openGate();
    let release!: () => void;
    const original = invoke.getMockImplementation()!;
    invoke.mockImplementation(async (name, args) => {
      if (name === 'verify_pin') await new Promise<void>((resolve) => (release = resolve));
      return original(name, args);
    });
    fireEvent.change(field(), { target: { value: '4321' } });
    fireEvent.click(unlock());
    expect(unlock().textContent).toBe('Se verifică...');
    expect(unlock().disabled).toBe(true);
    release();
    await waitFor(() => expect(screen.queryByTestId('pin-gate')).toBeNull());
  });
});
