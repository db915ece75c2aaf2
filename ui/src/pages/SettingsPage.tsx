import { PagePlaceholder } from './PagePlaceholder';

export function SettingsPage() {
  return <PagePlaceholder screen="SettingsPage" title="Setări generale" />;
}
