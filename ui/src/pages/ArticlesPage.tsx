import { PagePlaceholder } from './PagePlaceholder';

export function ArticlesPage() {
  return <PagePlaceholder screen="ArticlesPage" title="Articole" />;
}
