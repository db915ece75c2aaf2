import { PagePlaceholder } from './PagePlaceholder';

export function AuthorizationPage() {
  return <PagePlaceholder screen="AuthorizationPage" title="Autorizare" />;
}
