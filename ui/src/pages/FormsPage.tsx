import { PagePlaceholder } from './PagePlaceholder';

export function FormsPage() {
  return <PagePlaceholder screen="FormsPage" title="Formulare" />;
}
