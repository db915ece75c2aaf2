import { PagePlaceholder } from './PagePlaceholder';

export function ErrorsPage() {
  return <PagePlaceholder screen="ErrorsPage" title="Erori" />;
}
