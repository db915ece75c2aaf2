import { useRef, useState } from 'react';
import { errorText } from '../../api/invoke';
import { COMPANY_SWITCH_NOTICE, useCompanySwitch } from '../../lib/companySwitch';
import { useUnsavedChanges } from '../../lib/unsavedChanges';

/**
 * The add-or-edit form of a list of records (clients, articles) and the screen's messages: whether the form is open,
 * which record it edits (null for a new one), the values typed and those the edit began with. On a company switch the
 * form and the messages belong to the company left: an open form closes with a short notice. Typed changes are not
 * dropped without a question: closing the form, opening another record in it, following a link or switching the
 * company asks first.
 */
export function useRecordForm<F extends { denumire: string }>(emptyForm: () => F) {
  const unsaved = useUnsavedChanges();
  const [formOpen, setFormOpen] = useState(false);
  const [editingId, setEditingId] = useState<number | null>(null);
  const [form, setFormValues] = useState<F>(emptyForm);
  // The values the edit began with: tells a field the user emptied from one that was empty all along.
  const [original, setOriginal] = useState<F | null>(null);
  const [error, setError] = useState('');
  const [success, setSuccess] = useState('');

  const reset = () => {
    setFormValues(emptyForm());
    setOriginal(null);
    setEditingId(null);
  };

  const close = () => {
    reset();
    setError('');
    setFormOpen(false);
  };

  useCompanySwitch(() => {
    // The header asked before it switched.
    unsaved.saved();
    setSuccess(formOpen ? COMPANY_SWITCH_NOTICE : '');
    setError('');
    reset();
    setFormOpen(false);
  });

  // A lookup's answer may come after the form was closed: only an open form holds changes.
  const open = useRef(formOpen);
  open.current = formOpen;
  const setForm: typeof setFormValues = (change) => {
    if (open.current) unsaved.onInput();
    setFormValues(change);
  };

  return {
    formOpen,
    editingId,
    form,
    setForm,
    original,
    error,
    setError,
    success,
    setSuccess,
    /** A field typed or chosen: the form now holds changes. */
    set: <K extends keyof F>(key: K, value: F[K]) => setForm((f) => ({ ...f, [key]: value })),
    /** The add button: an empty form, or the empty form already open closed again. */
    toggleNew: () =>
      void unsaved.leave(() => {
        reset();
        setFormOpen(!(formOpen && editingId === null));
        // Another action: a message of an earlier one (a save, a company switch) no longer belongs here.
        setError('');
        setSuccess('');
      }),
    startEdit: (id: number, values: F) =>
      void unsaved.leave(() => {
        setEditingId(id);
        setFormValues(values);
        setOriginal(values);
        setFormOpen(true);
        setError('');
        setSuccess('');
      }),
    /** "Ieșire": the form closed, its values dropped and its error with them; a success stays. */
    close: () => void unsaved.leave(close),
    /**
     * Saves what the form holds: a record without a name, or one `refusal` names, stays open with the reason; else the
     * record is updated (while editing) or created, the form closes and the screen says which happened.
     */
    save: async (steps: {
      refusal: string | null;
      update: (id: number) => Promise<unknown>;
      create: () => Promise<unknown>;
      updated: string;
      added: string;
    }) => {
      const refused = form.denumire.trim() === '' ? 'Denumirea este obligatorie.' : steps.refusal;
      if (refused) {
        setError(refused);
        return;
      }
      setError('');
      try {
        if (editingId !== null) {
          await steps.update(editingId);
          setSuccess(steps.updated);
        } else {
          await steps.create();
          setSuccess(steps.added);
        }
        unsaved.saved();
        close();
      } catch (e) {
        setError(errorText(e));
      }
    },
  };
}
