import { useParams } from 'react-router-dom';
import { PagePlaceholder } from './PagePlaceholder';

export function InvoiceDetailPage() {
  const { id } = useParams();
  return <PagePlaceholder screen="InvoiceDetailPage" title={`Factura ${id ?? ''}`} />;
}
