import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { renderPdfBlob, type PdfDocument } from './pdf';

/**
 * The preview flow: the document is rendered in memory and shown under an in-memory address; closing forgets the
 * address and releases it.
 */
export function usePdfPreview() {
  const [url, setUrl] = useState<string | null>(null);
  const current = useRef<string | null>(null);

  const replace = useCallback((next: string | null) => {
    if (current.current) URL.revokeObjectURL(current.current);
    current.current = next;
    setUrl(next);
  }, []);

  const show = useCallback(
    async (doc: PdfDocument) => {
      const blob = await renderPdfBlob(doc);
      replace(URL.createObjectURL(blob));
    },
    [replace],
  );
  const close = useCallback(() => replace(null), [replace]);

  useEffect(() => () => replace(null), [replace]);

  return { url, show, close };
}

/** The modal panel over the window: a grey title bar with a close cross, the PDF in the web view's own viewer. */
export function PdfPreviewModal({
  url,
  onClose,
  title = 'Previzualizare PDF',
  actions,
}: {
  url: string;
  onClose: () => void;
  title?: string;
  actions?: ReactNode;
}) {
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/50" role="dialog" aria-label={title}>
      <div className="flex h-[90vh] w-[90vw] flex-col overflow-hidden rounded-lg bg-white shadow-xl">
        <div className="flex items-center justify-between bg-gray-100 px-4 py-2">
          <h2 className="font-semibold text-gray-800">{title}</h2>
          <div className="flex items-center gap-2">
            {actions}
            <button
              type="button"
              aria-label="Închide"
              onClick={onClose}
              className="rounded p-1 text-gray-600 hover:bg-gray-200"
            >
              <svg viewBox="0 0 24 24" className="h-5 w-5" fill="none" stroke="currentColor" strokeWidth={2}>
                <path d="M6 6l12 12M18 6L6 18" strokeLinecap="round" />
              </svg>
            </button>
          </div>
        </div>
        <iframe src={url} title="PDF Preview" className="w-full flex-1 border-0" />
      </div>
    </div>
  );
}
