import { useState } from 'react';
import { errorText } from '../../api/invoke';
import { useSetPin } from '../../api/mutations';
import type { Company } from '../../api/types';
import { confirmAction } from '../../lib/confirm';
import { LockIcon } from '../../lib/icons';
import { SettingsCard, dangerButton, inputClass, labelClass, primaryButton, useSectionOutcome } from './parts';

export const PIN_TEXTS = {
  length: 'PIN-ul trebuie să aibă 4-6 cifre.',
  digits: 'PIN-ul trebuie să conțină doar cifre.',
  mismatch: 'PIN-urile nu coincid.',
} as const;

/** The first rule the two entries break, or null when the PIN can be sent. */
export function pinProblem(pin: string, confirm: string): string | null {
  if (pin.length < 4 || pin.length > 6) return PIN_TEXTS.length;
  if (!/^[0-9]+$/.test(pin)) return PIN_TEXTS.digits;
  if (pin !== confirm) return PIN_TEXTS.mismatch;
  return null;
}

const digitsOnly = (text: string) => text.replace(/[^0-9]/g, '').slice(0, 6);

/**
 * The PIN lock of the active company. The screen locks nothing itself: once a PIN is stored, the shell's gate covers
 * the window (its has-PIN answer is fetched again with the company keys).
 */
export function PinSection({ company }: { company: Company }) {
  const setPin = useSetPin();
  const message = useSectionOutcome(`pin-${company.id}`);
  const [pin, setPinText] = useState('');
  const [confirm, setConfirm] = useState('');
  const [pinError, setPinError] = useState('');
  const hasPin = company.has_pin;

  const onSet = async () => {
    setPinError('');
    message.clear();
    const problem = pinProblem(pin, confirm);
    if (problem) {
      setPinError(problem);
      return;
    }
    try {
      await setPin.mutateAsync({ firmaId: company.id, pin });
      setPinText('');
      setConfirm('');
      message.ok('PIN setat cu succes.');
    } catch (error) {
      message.clear();
      setPinError(errorText(error));
    }
  };

  const onRemove = async () => {
    if (!(await confirmAction('Ești sigur că vrei să ștergi PIN-ul?', 'Confirmare ștergere PIN'))) return;
    try {
      await setPin.mutateAsync({ firmaId: company.id, pin: null });
      message.ok('PIN șters.');
    } catch (error) {
      message.clear();
      setPinError(errorText(error));
    }
  };

  return (
    <SettingsCard id="settings-pin" message={message} title={`Protecție PIN (${company.denumire})`}>
      {hasPin ? (
        <div className="flex items-center justify-between gap-3">
          <p className="flex items-center gap-2 text-sm font-medium text-green-700">
            <LockIcon />
            PIN activat pentru această firmă
          </p>
          <button type="button" onClick={onRemove} className={dangerButton}>
            Șterge PIN
          </button>
        </div>
      ) : (
        <div className="space-y-3">
          <p className="text-sm text-gray-600">Setează un PIN (4-6 cifre) pentru a proteja accesul la această firmă.</p>
          <div className="flex flex-wrap items-end gap-3">
            <div>
              <label htmlFor="pin-nou" className={labelClass}>
                PIN nou
              </label>
              <input
                id="pin-nou"
                type="password"
                inputMode="numeric"
                autoComplete="off"
                maxLength={6}
                placeholder="****"
                value={pin}
                onChange={(e) => setPinText(digitsOnly(e.target.value))}
                className={inputClass}
              />
            </div>
            <div>
              <label htmlFor="pin-confirm" className={labelClass}>
                Confirmă PIN
              </label>
              <input
                id="pin-confirm"
                type="password"
                inputMode="numeric"
                autoComplete="off"
                maxLength={6}
                placeholder="****"
                value={confirm}
                onChange={(e) => setConfirm(digitsOnly(e.target.value))}
                className={inputClass}
              />
            </div>
            <button type="button" onClick={onSet} disabled={pin === '' || confirm === ''} className={primaryButton}>
              Setează PIN
            </button>
          </div>
        </div>
      )}
      {pinError !== '' && <p className="mt-2 text-sm text-red-600">{pinError}</p>}
    </SettingsCard>
  );
}
