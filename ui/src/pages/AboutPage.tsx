import { PagePlaceholder } from './PagePlaceholder';

export function AboutPage() {
  return <PagePlaceholder screen="AboutPage" title="Despre" />;
}
