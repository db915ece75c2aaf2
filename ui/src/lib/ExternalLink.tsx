import type { AnchorHTMLAttributes, MouseEvent } from 'react';
import { openExternal } from '../shell/facilities';

type Props = Omit<AnchorHTMLAttributes<HTMLAnchorElement>, 'href' | 'target' | 'rel'> & { href: string };

/**
 * A link that opens in the system's default browser: the web view itself never navigates away from the interface.
 * A refusal of the shell, or a browser that cannot show the page, is not reported.
 */
export function ExternalLink({ href, onClick, children, ...rest }: Props) {
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    onClick?.(event);
    event.preventDefault();
    openExternal(href).catch(() => {});
  };
  return (
    <a {...rest} href={href} target="_blank" rel="noopener noreferrer" onClick={open}>
      {children}
    </a>
  );
}
