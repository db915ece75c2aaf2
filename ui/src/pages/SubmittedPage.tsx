import { PagePlaceholder } from './PagePlaceholder';

export function SubmittedPage() {
  return <PagePlaceholder screen="SubmittedPage" title="Depuse" />;
}
