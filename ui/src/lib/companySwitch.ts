import { useEffect, useRef } from 'react';
import { useAppStore } from '../shell/store';

// A form belongs to the company it was opened for: when the header switches to another company, a screen closes (or
// resets) what was begun for the one left, and says so briefly, so that nothing typed for one company is saved into
// another.

export const COMPANY_SWITCH_NOTICE =
  'Firma activă s-a schimbat: formularul început pentru firma anterioară a fost închis.';

/** Calls `onSwitch` each time the active company becomes another one while the screen stays open. */
export function useCompanySwitch(onSwitch: () => void): void {
  const activeId = useAppStore((s) => s.activeCompany?.id);
  const previous = useRef(activeId);
  const callback = useRef(onSwitch);
  callback.current = onSwitch;
  useEffect(() => {
    const from = previous.current;
    previous.current = activeId;
    if (from !== undefined && from !== activeId) callback.current();
  }, [activeId]);
}
