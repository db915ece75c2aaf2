import { QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter } from 'react-router-dom';
import { describe, expect, it, vi } from 'vitest';
import { createQueryClient } from '../../shell/queryClient';
import { invoice } from '../../test/fixtures';
import { InvoiceRow, type InvoiceRowProps } from './InvoiceRow';
import { emptyReceiptForm } from './listRules';

function Shell({ children }: { children: ReactNode }) {
  return (
    <QueryClientProvider client={createQueryClient()}>
      <MemoryRouter>
        <table>
          <tbody>{children}</tbody>
        </table>
      </MemoryRouter>
    </QueryClientProvider>
  );
}

describe('an invoice row moved to another place by a new answer', () => {
  it('hands its actions back with the place it is at now', () => {
    const onAction = vi.fn();
    const props: InvoiceRowProps = {
      invoice: invoice({ id: 41, seria: 'GV', numar: 19 }),
      index: 3,
      receiptFormOpen: false,
      form: emptyReceiptForm(),
      receiptSeries: [],
      receiptSaving: false,
      onAction,
      onFormChange: () => {},
      onFormClose: () => {},
      onFormSave: () => {},
    };
    const view = render(<InvoiceRow {...props} />, { wrapper: Shell });
    view.rerender(<InvoiceRow {...props} index={7} />);
    fireEvent.click(screen.getByRole('button', { name: 'Acțiuni' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Generare XML' }));
    expect(onAction).toHaveBeenCalledWith('generate', props.invoice, 7);
  });
});
