import type { InputHTMLAttributes, ReactNode } from 'react';

import { inputClass, labelClass } from '../../lib/controls';
import { receiptPaymentModes } from '../../lib/options';

// Small pieces shared by the proforma and receipt screens.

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

/** A labelled field: the label points at the control by its id. */
export function Field({
  id,
  label,
  children,
  className,
}: {
  id: string;
  label: string;
  children: ReactNode;
  className?: string;
}) {
  return (
    <div className={className}>
      <label htmlFor={id} className={labelClass}>
        {label}
      </label>
      {children}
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

type InputProps = Omit<InputHTMLAttributes<HTMLInputElement>, 'id' | 'value' | 'onChange' | 'className'>;

/** A labelled input that hands its text to `onChange`; type, placeholder, step and bounds are the input's own. */
export function InputField({
  id,
  label,
  value,
  onChange,
  className,
  ...input
}: InputProps & {
  id: string;
  label: string;
  value: string;
  onChange: (value: string) => void;
  className?: string;
}) {
  return (
    <Field id={id} label={label} className={className}>
      <input id={id} value={value} onChange={(e) => onChange(e.target.value)} className={inputClass} {...input} />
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
