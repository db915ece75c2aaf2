import { useParams } from 'react-router-dom';
import { PagePlaceholder } from './PagePlaceholder';

/** Serves "/factura/noua" (no id: a new invoice) and "/factura/:id/editare" (edits invoice :id). */
export function InvoiceEditorPage() {
  const { id } = useParams();
  return <PagePlaceholder screen="InvoiceEditorPage" title={id === undefined ? 'Factură nouă' : `Factura ${id}`} />;
}
