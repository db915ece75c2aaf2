import { AdCarousel } from '../shell/AdCarousel';
import { PagePlaceholder } from './PagePlaceholder';

export function DashboardPage() {
  return (
    <PagePlaceholder screen="DashboardPage" title="Acasă">
      <AdCarousel />
    </PagePlaceholder>
  );
}
