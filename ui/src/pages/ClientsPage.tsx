import { PagePlaceholder } from './PagePlaceholder';

export function ClientsPage() {
  return <PagePlaceholder screen="ClientsPage" title="Clienți" />;
}
