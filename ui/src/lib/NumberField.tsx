import { useState } from 'react';
import { FieldMessage } from './FieldMessage';
import { readNumberField } from './numbers';

/**
 * A field for an amount, price, quantity or percentage, typed the Romanian way ("1.250,50"). It holds the text as
 * typed; the screen reads it with `readNumberField` (same rules) before saving. A text that does not read as a number
 * is marked once the user leaves the field, with the Romanian message that names it; an empty field is left to the
 * screen, which knows whether it is required. No browser number field: its English hints and its silent empty value
 * for "1250,50" are what this replaces.
 */
export function NumberField({
  id,
  value,
  onChange,
  label,
  ariaLabel,
  maxDecimals,
  allowNegative = false,
  className = 'w-full rounded border border-gray-300 px-2 py-1.5 text-sm',
  placeholder,
  disabled,
}: {
  id?: string;
  value: string;
  onChange: (text: string) => void;
  /** The field's name in its messages. */
  label: string;
  ariaLabel?: string;
  maxDecimals?: number;
  allowNegative?: boolean;
  className?: string;
  placeholder?: string;
  disabled?: boolean;
}) {
  const [left, setLeft] = useState(false);
  const reading = readNumberField(value, { label, maxDecimals, allowNegative, optional: true });
  const message = left && !reading.ok ? reading.message : '';
  const messageId = id ? `${id}-mesaj` : undefined;
  return (
    <span className="relative block">
      <input
        id={id}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        value={value}
        placeholder={placeholder}
        disabled={disabled}
        aria-label={ariaLabel}
        aria-invalid={message !== '' ? true : undefined}
        aria-describedby={message !== '' ? messageId : undefined}
        className={`${className} ${message !== '' ? 'border-red-500' : ''}`}
        onChange={(e) => {
          setLeft(false);
          onChange(e.target.value);
        }}
        onBlur={() => setLeft(true)}
      />
      {message !== '' && <FieldMessage id={messageId} text={message} />}
    </span>
  );
}
