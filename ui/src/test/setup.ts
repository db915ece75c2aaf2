import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';

// What a screen should show may take seconds to come on a busy machine (a page loaded on demand, a burst of
// answers); the waits stay generous so that only what never comes fails a test.
configure({ asyncUtilTimeout: 10_000 });

afterEach(() => {
  cleanup();
  window.localStorage.clear();
  delete window.__QUORVANE_IPC__;
});
