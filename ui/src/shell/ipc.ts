// The one place that touches the shell's IPC bridge. The shell injects `window.__QUORVANE_IPC__` before the bundle
// runs; its `invoke` serialises the arguments as JSON (so keys holding undefined are left out), resolves with the
// parsed JSON answer and rejects with an Error whose message is the core's or the shell's error text.

export interface QuorvaneIpc {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  /** The shell's own facilities (dialogs, file writes, opening addresses); reached only through facilities.ts. */
  shell?(op: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __QUORVANE_IPC__?: QuorvaneIpc;
  }
}

/** Answer of every call made where the shell is absent (the page opened in an ordinary browser). */
export const SHELL_UNAVAILABLE = 'Shell IPC unavailable: the page is not running inside Quorvane Desktop';

export function shellInvoke(name: string, args: Record<string, unknown>): Promise<unknown> {
  const ipc = window.__QUORVANE_IPC__;
  if (!ipc) {
    return Promise.reject(new Error(SHELL_UNAVAILABLE));
  }
  return ipc.invoke(name, args);
}
