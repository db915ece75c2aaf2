import { useParams } from 'react-router-dom';
import { PagePlaceholder } from './PagePlaceholder';

export function ReceiptDetailPage() {
  const { id } = useParams();
  return <PagePlaceholder screen="ReceiptDetailPage" title={`Încasare ${id ?? ''}`} />;
}
