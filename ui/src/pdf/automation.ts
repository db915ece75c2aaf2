import { savePdf } from './save';
import type { PdfDocument } from './pdf';

// The end-to-end tests drive the real program through WebDriver, and the frame has no screen of its own that saves
// a document; so while the web view is under automation (navigator.webdriver, which the shell turns on only when it
// is started for WebDriver) the save flow is reachable from a test script. A user's window never carries it.

export interface AutomationDoor {
  /** The save flow of every document: save dialog, then the rendered PDF written whole to the chosen path. */
  savePdf(doc: PdfDocument, defaultPath: string): Promise<boolean>;
}

declare global {
  interface Window {
    __QUORVANE_AUTOMATION__?: AutomationDoor;
  }
}

export function openAutomationDoor(): void {
  if (navigator.webdriver !== true || window.__QUORVANE_AUTOMATION__) return;
  Object.defineProperty(window, '__QUORVANE_AUTOMATION__', {
    value: Object.freeze({ savePdf: (doc: PdfDocument, defaultPath: string) => savePdf(doc, defaultPath) }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
}
