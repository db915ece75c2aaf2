import { StrictMode, startTransition } from 'react';
import { createRoot, hydrateRoot } from 'react-dom/client';
import './index.css';
import { DEFAULT_FONT_SIZE, applyRootFontSize, readStoredFontSize } from './shell/fontSize';
import { createQueryClient } from './shell/queryClient';
import { PRERENDERED_PATH, Root } from './shell/Root';
import { openAutomationDoor } from './pdf/automation';

// index.html's own script has applied the stored size before the first drawing; applied here again for a page without
// it. At 16 the root is left alone: that is the web view's own default.
const fontSize = readStoredFontSize();
if (fontSize !== DEFAULT_FONT_SIZE) applyRootFontSize(fontSize);

// The PDF builder is not loaded here: it comes with the first document made.
openAutomationDoor();

const queryClient = createQueryClient();

const container = document.getElementById('root');
if (!container) throw new Error('index.html has no #root element');

const app = (
  <StrictMode>
    <Root queryClient={queryClient} />
  </StrictMode>
);
// index.html carries the first screen's markup (src/prerender.tsx), already on screen: React takes it over, as a
// transition, so that the window keeps drawing while it does. A page opened at another route had that markup dropped
// by the page's own script; one whose address changed before this script ran drops it here. Either is drawn afresh.
if (container.firstChild && window.location.pathname === PRERENDERED_PATH) {
  startTransition(() => void hydrateRoot(container, app));
} else {
  container.textContent = '';
  createRoot(container).render(app);
}
