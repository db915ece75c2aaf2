import { renderToString } from 'react-dom/server';
import { StaticRouter } from 'react-router-dom';
import { FONT_SIZE_PAGE_SCRIPT } from './shell/fontSize';
import { createQueryClient } from './shell/queryClient';
import { App } from './shell/Root';

// The build writes the first screen into index.html (scripts/prerender.mjs): the window then draws the real frame as
// soon as the page and its stylesheet arrive, and the bundle, once evaluated, takes over that markup (hydrateRoot)
// instead of drawing it again.

/** The route whose markup index.html carries: the window opens there. */
export const PRERENDERED_PATH = '/';

/** The first screen as the interface draws it before any command has answered. */
export function renderFirstScreen(): string {
  return renderToString(
    <StaticRouter location={PRERENDERED_PATH}>
      <App queryClient={createQueryClient()} />
    </StaticRouter>,
  );
}

/**
 * Runs right after the markup: a page opened at another route (a reload) drops the markup, which belongs to "/", so
 * that it never shows; then the stored text size is applied before the first drawing.
 */
export const PAGE_SCRIPT =
  `(function(){if(location.pathname!==${JSON.stringify(PRERENDERED_PATH)})` +
  `document.getElementById('root').textContent='';})();` +
  FONT_SIZE_PAGE_SCRIPT;
