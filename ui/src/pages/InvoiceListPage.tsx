import { PagePlaceholder } from './PagePlaceholder';

export function InvoiceListPage() {
  return <PagePlaceholder screen="InvoiceListPage" title="Facturi" />;
}
