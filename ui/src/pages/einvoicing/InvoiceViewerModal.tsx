import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { anafApi } from '../../api/anaf';
import { errorText } from '../../api/invoke';
import { secondaryButton } from '../../lib/controls';

// A stored document of the application folder in a modal window: a PDF (read as Base64) in the web view's own
// viewer, or the HTML rendering of a UBL file in a frame that may run nothing and reach nothing. The document lives
// in memory under a blob: address that is released as soon as it is no longer shown.

export interface InvoiceViewerProps {
  pdfPath?: string | null;
  xmlPath?: string | null;
  title?: string | null;
  onClose: () => void;
}

function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export function InvoiceViewerModal({ pdfPath, xmlPath, title, onClose }: InvoiceViewerProps) {
  const [doc, setDoc] = useState<{ url: string; kind: 'pdf' | 'html' } | null>(null);
  const [error, setError] = useState('');
  const [loading, setLoading] = useState(true);
  const overlay = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let current = true;
    let url: string | null = null;
    setDoc(null);
    setError('');
    setLoading(true);
    const load = async () => {
      if (pdfPath) {
        const bytes = base64ToBytes(await anafApi.readPdfBase64(pdfPath));
        return { blob: new Blob([bytes], { type: 'application/pdf' }), kind: 'pdf' as const };
      }
      if (xmlPath) {
        const html = await anafApi.getInvoiceHtml(xmlPath);
        return { blob: new Blob([html], { type: 'text/html;charset=utf-8' }), kind: 'html' as const };
      }
      return null;
    };
    load()
      .then((loaded) => {
        if (!current) return;
        if (!loaded) setError('Nu exista fisier PDF sau XML pentru aceasta factura.');
        else {
          url = URL.createObjectURL(loaded.blob);
          setDoc({ url, kind: loaded.kind });
        }
      })
      .catch((e: unknown) => {
        if (current) setError('Eroare la incarcarea facturii: ' + errorText(e));
      })
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      // A late answer is dropped (no address is made for it); the shown document is released.
      current = false;
      if (url) URL.revokeObjectURL(url);
    };
  }, [pdfPath, xmlPath]);

  // Nothing under the window takes the mouse or the keyboard while it is open.
  useEffect(() => {
    const own = overlay.current;
    const madeInert: Element[] = [];
    for (const element of Array.from(document.body.children)) {
      if (element === own || element.hasAttribute('inert')) continue;
      element.setAttribute('inert', '');
      madeInert.push(element);
    }
    return () => {
      for (const element of madeInert) element.removeAttribute('inert');
    };
  }, []);

  return createPortal(
    <div
      ref={overlay}
      data-testid="invoice-viewer"
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/60"
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title || 'Vizualizare factură'}
        className="flex h-[90vh] w-[90vw] max-w-[64rem] flex-col overflow-hidden rounded-lg bg-white shadow-xl"
      >
        <div className="flex items-center justify-between gap-4 border-b px-4 py-2">
          <h2 className="truncate font-semibold">{title || 'Vizualizare factură'}</h2>
          <button type="button" onClick={onClose} className={secondaryButton}>
            Închide
          </button>
        </div>
        <div className="flex-1 overflow-hidden">
          {loading && <p className="p-4">Se incarca factura...</p>}
          {error !== '' && <p className="p-4 text-red-600">{error}</p>}
          {doc &&
            (doc.kind === 'html' ? (
              <iframe title="Invoice Viewer" src={doc.url} sandbox="" className="h-full w-full border-0" />
            ) : (
              <iframe title="Invoice Viewer" src={doc.url} className="h-full w-full border-0" />
            ))}
        </div>
      </div>
    </div>,
    document.body,
  );
}
