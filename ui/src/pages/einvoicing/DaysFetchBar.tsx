import { NumberField } from '../../lib/NumberField';
import { DAYS_LABEL } from './messageRules';
import { primaryButton } from '../../lib/controls';

/** The tax-authority pages' heading bar: how many days back to ask for, and the button that asks. */
export function DaysFetchBar({
  id,
  heading,
  daysText,
  onDaysText,
  disabled,
  onFetch,
  children,
}: {
  id: string;
  heading: string;
  daysText: string;
  onDaysText: (text: string) => void;
  disabled: boolean;
  onFetch: () => void;
  /** The button's text. */
  children: string;
}) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-2">
      <h1 className="text-2xl font-bold">{heading}</h1>
      <div className="flex items-center gap-2 text-sm">
        <label htmlFor={id}>Ultimele</label>
        <NumberField
          id={id}
          label={DAYS_LABEL}
          allowNegative
          value={daysText}
          onChange={onDaysText}
          className="w-20 rounded border px-2 py-1"
        />
        <span>zile</span>
        <button type="button" disabled={disabled} onClick={onFetch} className={primaryButton}>
          {children}
        </button>
      </div>
    </div>
  );
}
