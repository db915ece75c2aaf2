import { PagePlaceholder } from './PagePlaceholder';

export function ReceivedPage() {
  return <PagePlaceholder screen="ReceivedPage" title="Primite" />;
}
