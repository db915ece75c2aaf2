import { PagePlaceholder } from './PagePlaceholder';

export function ProformasPage() {
  return <PagePlaceholder screen="ProformasPage" title="Proforme" />;
}
