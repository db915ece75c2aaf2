import { useCallback, type AnchorHTMLAttributes, type MouseEvent } from 'react';
import { useNavigate } from 'react-router-dom';

/**
 * A link inside a long list's row: a plain anchor, followed within the window by the list's `useRowLinks` handler. A
 * router link in every cell of every drawn row cost the list's first drawing about as much as the rest of its rows.
 */
export function RowLink({ to, ...rest }: { to: string } & AnchorHTMLAttributes<HTMLAnchorElement>) {
  return <a href={to} data-row-link="" {...rest} />;
}

/**
 * The click handler for the element that holds a list's rows: a plain click on one of their `RowLink`s opens its
 * screen as a router link does; a click with a modifier key or another button is left to the window.
 */
export function useRowLinks() {
  const navigate = useNavigate();
  return useCallback(
    (event: MouseEvent<HTMLElement>) => {
      if (event.defaultPrevented || event.button !== 0) return;
      if (event.metaKey || event.altKey || event.ctrlKey || event.shiftKey) return;
      const link = (event.target as Element).closest('a[data-row-link]');
      if (!link || !event.currentTarget.contains(link)) return;
      event.preventDefault();
      navigate(link.getAttribute('href')!);
    },
    [navigate],
  );
}
