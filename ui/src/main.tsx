import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './index.css';
import { DEFAULT_FONT_SIZE, applyRootFontSize, readStoredFontSize } from './shell/fontSize';
import { createQueryClient } from './shell/queryClient';
import { Root } from './shell/Root';
import { openAutomationDoor } from './documents/automation';

// Applied before the first drawing so the interface never shows at the wrong size. At 16 the root is left alone:
// that is the web view's own default.
const fontSize = readStoredFontSize();
if (fontSize !== DEFAULT_FONT_SIZE) applyRootFontSize(fontSize);

// The PDF builder is not loaded here: it comes with the first document made.
openAutomationDoor();

const queryClient = createQueryClient();

const container = document.getElementById('root');
if (!container) throw new Error('index.html has no #root element');

createRoot(container).render(
  <StrictMode>
    <Root queryClient={queryClient} />
  </StrictMode>,
);
