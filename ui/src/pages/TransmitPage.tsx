import { PagePlaceholder } from './PagePlaceholder';

export function TransmitPage() {
  return <PagePlaceholder screen="TransmitPage" title="Transmitere" />;
}
