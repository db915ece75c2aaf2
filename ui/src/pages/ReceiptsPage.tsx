import { PagePlaceholder } from './PagePlaceholder';

export function ReceiptsPage() {
  return <PagePlaceholder screen="ReceiptsPage" title="Încasări" />;
}
