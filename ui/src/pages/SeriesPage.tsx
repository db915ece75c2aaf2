import { PagePlaceholder } from './PagePlaceholder';

export function SeriesPage() {
  return <PagePlaceholder screen="SeriesPage" title="Serii" />;
}
