import type { InputHTMLAttributes, ReactNode } from 'react';
import { inputClass, labelClass } from './controls';
import { DateField } from './DateField';

// A form's control under its label: the label names it and points at it by its id.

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

/** A labelled date field (typed dd.mm.yyyy, handed on as "YYYY-MM-DD", or "" when empty). */
export function DateInputField({
  id,
  label,
  value,
  onChange,
}: {
  id: string;
  label: string;
  value: string;
  onChange: (value: string) => void;
}) {
  return (
    <Field id={id} label={label}>
      <DateField id={id} value={value} onChange={onChange} className={inputClass} />
    </Field>
  );
}
