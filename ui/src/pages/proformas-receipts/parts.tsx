import type { ReactNode } from 'react';

import { inputClass } from '../../lib/controls';
import { Field } from '../../lib/LabelledField';
import { receiptPaymentModes } from '../../lib/options';

// Small pieces shared by the proforma and receipt screens.

export { Field, InputField } from '../../lib/LabelledField';
export {
  inputClass,
  labelClass,
  primaryButton,
  secondaryButton,
  smallDangerButton as dangerSmallButton,
  smallSecondaryButton as smallButton,
} from '../../lib/controls';

export type NoticeKind = 'error' | 'info' | 'success';

export interface NoticeState {
  kind: NoticeKind;
  text: string;
}

const NOTICE_TONES: Readonly<Record<NoticeKind, string>> = {
  error: 'border-red-300 bg-red-50 text-red-800',
  info: 'border-blue-300 bg-blue-50 text-blue-800',
  success: 'border-green-300 bg-green-50 text-green-800',
};

/** One message line with its own close button. */
export function Notice({
  notice,
  onClose,
  closeLabel,
}: {
  notice: NoticeState;
  onClose: () => void;
  closeLabel: string;
}) {
  return (
    <div
      role={notice.kind === 'error' ? 'alert' : 'status'}
      className={`flex items-start justify-between gap-3 rounded border px-4 py-2 text-sm ${NOTICE_TONES[notice.kind]}`}
    >
      <span>{notice.text}</span>
      <button type="button" aria-label="Închide mesajul" onClick={onClose} className="font-bold leading-none">
        {closeLabel}
      </button>
    </div>
  );
}

/** A labelled select over a fixed list of codes, each shown as itself (the currencies of a form). */
export function CodeSelect({
  id,
  label,
  value,
  codes,
  onChange,
}: {
  id: string;
  label: string;
  value: string;
  codes: readonly string[];
  onChange: (code: string) => void;
}) {
  return (
    <Field id={id} label={label}>
      <select id={id} value={value} onChange={(e) => onChange(e.target.value)} className={inputClass}>
        {codes.map((c) => (
          <option key={c} value={c}>
            {c}
          </option>
        ))}
      </select>
    </Field>
  );
}

/** The receipt's payment mode; `children` go under the select (a hint that depends on the mode). */
export function PaymentModeSelect({
  id,
  value,
  onChange,
  children,
}: {
  id: string;
  value: string;
  onChange: (mode: string) => void;
  children?: ReactNode;
}) {
  return (
    <Field id={id} label="Mod plată">
      <select id={id} value={value} onChange={(e) => onChange(e.target.value)} className={inputClass}>
        {receiptPaymentModes.map((m) => (
          <option key={m.value} value={m.value}>
            {m.label}
          </option>
        ))}
      </select>
      {children}
    </Field>
  );
}
