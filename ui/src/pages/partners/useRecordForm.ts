import { useState } from 'react';
import { COMPANY_SWITCH_NOTICE, useCompanySwitch } from '../../lib/companySwitch';

/**
 * The add-or-edit form of a list of records (clients, articles) and the screen's messages: whether the form is open,
 * which record it edits (null for a new one), the values typed and those the edit began with. On a company switch the
 * form and the messages belong to the company left: an open form closes with a short notice.
 */
export function useRecordForm<F extends object>(emptyForm: () => F) {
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
    close: () => {
      reset();
      setError('');
      setFormOpen(false);
    },
  };
}
