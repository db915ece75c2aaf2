import { useState, type FormEvent } from 'react';
import { companyApi } from '../api/company';
import { useAppStore } from './store';

export const PIN_WRONG = 'PIN incorect. Încercați din nou.';
export const PIN_FAILED = 'Eroare la verificarea PIN-ului.';

/** Keeps the digits alone, in order, and at most six of them. */
export function pinDigits(text: string): string {
  return text.replace(/[^0-9]/g, '').slice(0, 6);
}

function LockIcon() {
  return (
    <svg viewBox="0 0 24 24" className="h-8 w-8" fill="none" stroke="currentColor" strokeWidth={1.8} aria-hidden="true">
      <rect x="5" y="11" width="14" height="10" rx="2" />
      <path d="M8 11V7a4 4 0 018 0v4" strokeLinecap="round" />
    </svg>
  );
}

/**
 * Covers the whole window until the active company's PIN is verified. Attempts are neither counted nor slowed: the
 * lock keeps a casual user out of one company's data on a shared computer, the core holds the PIN.
 */
export function PinGate({ firmaId, firmaDenumire }: { firmaId: number; firmaDenumire: string }) {
  const setPinUnlocked = useAppStore((s) => s.setPinUnlocked);
  const [pin, setPin] = useState('');
  const [message, setMessage] = useState('');
  const [verifying, setVerifying] = useState(false);
  const disabled = verifying || pin.length < 4;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (disabled) return;
    setVerifying(true);
    setMessage('');
    try {
      if (await companyApi.verifyPin(firmaId, pin)) {
        setPinUnlocked(true);
      } else {
        setMessage(PIN_WRONG);
        setPin('');
      }
    } catch {
      setMessage(PIN_FAILED);
    } finally {
      setVerifying(false);
    }
  };

  return (
    <div
      data-testid="pin-gate"
      className="fixed inset-0 z-[100] flex items-center justify-center bg-slate-900/60 backdrop-blur-sm"
    >
      <form onSubmit={submit} className="w-full max-w-sm rounded-xl bg-white p-8 text-center shadow-2xl">
        <div className="mx-auto mb-4 flex h-16 w-16 items-center justify-center rounded-full bg-blue-100 text-blue-600">
          <LockIcon />
        </div>
        <h2 className="text-xl font-bold text-gray-900">Firmă protejată cu PIN</h2>
        <p className="mt-1 truncate text-sm text-gray-600" title={firmaDenumire}>
          {firmaDenumire}
        </p>
        <label className="mt-6 block text-sm font-medium text-gray-700">
          Introduceți PIN-ul
          <input
            type="password"
            inputMode="numeric"
            autoComplete="off"
            autoFocus
            placeholder="----"
            value={pin}
            onChange={(event) => {
              setPin(pinDigits(event.target.value));
              setMessage('');
            }}
            className="mt-2 block w-full rounded border border-gray-300 px-3 py-2 text-center text-2xl tracking-[0.5em]"
          />
        </label>
        {message !== '' && <p className="mt-3 text-sm text-red-600">{message}</p>}
        <button
          type="submit"
          disabled={disabled}
          className="mt-6 w-full rounded bg-blue-600 py-2 font-medium text-white hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50"
        >
          {verifying ? 'Se verifică...' : 'Deblocare'}
        </button>
      </form>
    </div>
  );
}
