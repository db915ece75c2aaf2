import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { calledCommands, installFakeIpc } from '../../test/fakeIpc';
import { InvoiceViewerModal } from './InvoiceViewerModal';

let blobs: Blob[];

beforeEach(() => {
  blobs = [];
  URL.createObjectURL = vi.fn((blob: Blob) => {
    blobs.push(blob);
    return `blob:app://quorvane/${blobs.length}`;
  });
  URL.revokeObjectURL = vi.fn();
});

afterEach(() => {
  vi.restoreAllMocks();
});

const settle = () => act(async () => {});

describe('document viewer', () => {
  it.each([
    ['both paths: the PDF, in a frame without restrictions', '/d/1.pdf', '/d/1.xml', 'application/pdf', null],
    ['only XML: its HTML, in a frame that may do nothing', null, '/d/1.xml', 'text/html;charset=utf-8', ''],
  ])('%s', async (_name, pdfPath, xmlPath, type, sandbox) => {
    const invoke = installFakeIpc((name) => (name === 'read_pdf_base64' ? btoa('%PDF-1.4') : '<html>F1</html>'));
    render(<InvoiceViewerModal pdfPath={pdfPath} xmlPath={xmlPath} title="Factură F1" onClose={() => {}} />);
    await settle();
    expect(calledCommands(invoke)).toEqual([pdfPath ? 'read_pdf_base64' : 'get_invoice_html']);
    expect(blobs.map((b) => b.type)).toEqual([type]);
    const frame = screen.getByTitle('Invoice Viewer');
    expect(frame.getAttribute('src')).toBe('blob:app://quorvane/1');
    expect(frame.getAttribute('sandbox')).toBe(sandbox);
    expect(screen.getByRole('dialog', { name: 'Factură F1' })).toBeTruthy();
  });

  it('says so when there is no file, and shows a refused path in red', async () => {
    installFakeIpc(() => {
      throw new Error('Acces refuzat: calea este în afara directorului aplicației.');
    });
    const { rerender } = render(<InvoiceViewerModal onClose={() => {}} />);
    await settle();
    expect(screen.getByText('Nu exista fisier PDF sau XML pentru aceasta factura.')).toBeTruthy();
    expect(screen.getByRole('dialog', { name: 'Vizualizare factură' })).toBeTruthy();
    rerender(<InvoiceViewerModal pdfPath="/etc/passwd" onClose={() => {}} />);
    await settle();
    expect(
      screen.getByText('Eroare la incarcarea facturii: Acces refuzat: calea este în afara directorului aplicației.'),
    ).toBeTruthy();
    expect(blobs).toHaveLength(0);
  });

  it('drops a document that arrives after the window closed, and releases the shown one on close', async () => {
    let answer: (text: string) => void = () => {};
    installFakeIpc(() => new Promise((ok) => (answer = ok)));
    const first = render(<InvoiceViewerModal pdfPath="/d/1.pdf" onClose={() => {}} />);
    expect(screen.getByText('Se incarca factura...')).toBeTruthy();
    first.unmount();
    await act(async () => answer(btoa('%PDF-1.4')));
    expect(blobs).toHaveLength(0);

    installFakeIpc(() => btoa('%PDF-1.4'));
    const onClose = vi.fn();
    const second = render(<InvoiceViewerModal pdfPath="/d/1.pdf" onClose={onClose} />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Închide' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    // A click on the dark layer closes it too; one inside the panel does not.
    fireEvent.click(screen.getByRole('dialog'));
    fireEvent.click(screen.getByTestId('invoice-viewer'));
    expect(onClose).toHaveBeenCalledTimes(2);
    second.unmount();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:app://quorvane/1');
  });
});
