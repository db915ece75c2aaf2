import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PdfPreviewModal, usePdfPreview } from './PdfPreview';

afterEach(() => {
  vi.restoreAllMocks();
});

function Screen() {
  const preview = usePdfPreview();
  return (
    <>
      <button type="button" onClick={() => void preview.show({ content: 'Chitanța 12' })}>
        Previzualizare
      </button>
      {preview.url && <PdfPreviewModal url={preview.url} onClose={preview.close} />}
    </>
  );
}

describe('preview flow', () => {
  it('shows the rendered PDF under an in-memory address and releases it on close', async () => {
    const blobs: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return 'blob:app://quorvane/1';
    });
    URL.revokeObjectURL = vi.fn();
    render(<Screen />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Previzualizare' }));
      await vi.waitFor(() => expect(blobs).toHaveLength(1));
    });
    expect(blobs[0]!.type).toBe('application/pdf');
    expect(screen.getByRole('dialog', { name: 'Previzualizare PDF' })).toBeTruthy();
    expect(screen.getByTitle('PDF Preview').getAttribute('src')).toBe('blob:app://quorvane/1');

    fireEvent.click(screen.getByRole('button', { name: 'Închide' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:app://quorvane/1');
  });
});
