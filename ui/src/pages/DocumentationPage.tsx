import { PagePlaceholder } from './PagePlaceholder';

export function DocumentationPage() {
  return <PagePlaceholder screen="DocumentationPage" title="Documentație" />;
}
