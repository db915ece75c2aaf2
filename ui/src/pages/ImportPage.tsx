import { PagePlaceholder } from './PagePlaceholder';

export function ImportPage() {
  return <PagePlaceholder screen="ImportPage" title="Import" />;
}
