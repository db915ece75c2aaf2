import { useState } from 'react';
import { errorText } from '../../api/invoke';
import { COMPANY_SWITCH_NOTICE, useCompanySwitch } from '../../lib/companySwitch';

/**
 * The add-or-edit form of a list of records (clients, articles) and the screen's messages: whether the form is open,
 * which record it edits (null for a new one), the values typed and those the edit began with. On a company switch the
 * form and the messages belong to the company left: an open form closes with a short notice.
 */
export function useRecordForm<F extends { denumire: string }>(emptyForm: () => F) {
  const [formOpen, setFormOpen] = useState(false);
  const [editingId, setEditingId] = useState<number | null>(null);
  const [form, setForm] = useState<F>(emptyForm);
  // The values the edit began with: tells a field the user emptied from one that was empty all along.
  const [original, setOriginal] = useState<F | null>(null);
  const [error, setError] = useState('');
  const [success, setSuccess] = useState('');

  const reset = () => {
    setForm(emptyForm());
    setOriginal(null);
    setEditingId(null);
  };

  const close = () => {
    reset();
    setError('');
    setFormOpen(false);
  };

  useCompanySwitch(() => {
    setSuccess(formOpen ? COMPANY_SWITCH_NOTICE : '');
    setError('');
    reset();
    setFormOpen(false);
  });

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
    set: <K extends keyof F>(key: K, value: F[K]) => setForm((f) => ({ ...f, [key]: value })),
    /** The add button: an empty form, or the empty form already open closed again. */
    toggleNew: () => {
      reset();
      setFormOpen(!(formOpen && editingId === null));
    },
    startEdit: (id: number, values: F) => {
      setEditingId(id);
      setForm(values);
      setOriginal(values);
      setFormOpen(true);
      setError('');
      setSuccess('');
    },
    /** The form closed, its values dropped and its error with them; a success stays. */
    close,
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
        close();
      } catch (e) {
        setError(errorText(e));
      }
    },
  };
}
