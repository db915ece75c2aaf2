import { renderToString } from 'react-dom/server';
import { StaticRouter } from 'react-router-dom';
import { FONT_SIZE_PAGE_SCRIPT } from './shell/fontSize';
import { createQueryClient } from './shell/queryClient';
import { App, PRERENDERED_PATH } from './shell/Root';

// The build writes the first screen into index.html (scripts/prerender.mjs): the window then draws the real frame as
// soon as the page and its stylesheet arrive, and the bundle, once evaluated, takes over that markup (hydrateRoot)
// instead of drawing it again.

export { PRERENDERED_PATH };

/** The first screen as the interface draws it before any command has answered. */
export function renderFirstScreen(): string {
  return renderToString(
    <StaticRouter location={PRERENDERED_PATH}>
      <App queryClient={createQueryClient()} />
    </StaticRouter>,
  );
}

/** Milliseconds after which the bundle starts even if the window has drawn no frame (a window hidden at start). */
export const BUNDLE_START_FALLBACK_MS = 200;

/**
 * Runs right after the markup. A page opened at another route (a reload) drops the markup, which belongs to "/", so
 * that it never shows; the stored text size is applied before the first drawing; and the bundle (the entry module)
 * is started once that drawing is done: evaluating it and taking the markup over costs tens of milliseconds, which
 * would otherwise come before the window shows anything. A page opened at another route has nothing to show and
 * starts the bundle at once.
 */
export function pageScript(entry: string): string {
  return (
    `(function(){var own=location.pathname===${JSON.stringify(PRERENDERED_PATH)};` +
    `if(!own)document.getElementById('root').textContent='';` +
    `var started=false;function start(){if(started)return;started=true;var s=document.createElement('script');` +
    `s.type='module';s.src=${JSON.stringify(entry)};document.head.appendChild(s);}` +
    `if(!own)start();else{requestAnimationFrame(function(){setTimeout(start,0);});` +
    `setTimeout(start,${BUNDLE_START_FALLBACK_MS});}})();` +
    FONT_SIZE_PAGE_SCRIPT
  );
}
