// The shell's own facilities (native dialogs, writing a whole file, opening an address with the system's default
// handler). Every call the interface makes to them goes through this module, so the names and argument shapes the
// shell understands are written down once, here.

/** Operation names as the shell's bridge takes them: the facility, a colon, the operation of its grant. */
export const SHELL_OPS = {
  ask: 'dialog:ask',
  open: 'dialog:open',
  save: 'dialog:save',
  writeFile: 'fs:write_file',
  openAddress: 'shell-open:open',
} as const;

export const FACILITIES_UNAVAILABLE = 'Shell facilities unavailable: the page is not running inside Quorvane Desktop';

function call(op: string, args: Record<string, unknown>): Promise<unknown> {
  const ipc = window.__QUORVANE_IPC__;
  if (!ipc || typeof ipc.shell !== 'function') return Promise.reject(new Error(FACILITIES_UNAVAILABLE));
  return ipc.shell(op, args);
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

export type AskKind = 'warning' | 'info';

/** The system's yes/no question; true only for yes (no, or closing the box, gives false). */
export async function ask(message: string, options: { title: string; kind: AskKind }): Promise<boolean> {
  const answer = await call(SHELL_OPS.ask, { message, title: options.title, kind: options.kind });
  return answer === true;
}

/** The path of the chosen file, or null when the user cancelled. */
export async function openDialog(options: { multiple?: boolean; filters: FileFilter[] }): Promise<string | null> {
  const answer = await call(SHELL_OPS.open, {
    options: { multiple: options.multiple ?? false, filters: options.filters },
  });
  return typeof answer === 'string' && answer !== '' ? answer : null;
}

/** The path the user chose to save to, or null when the user cancelled. */
export async function saveDialog(options: { defaultPath: string; filters: FileFilter[] }): Promise<string | null> {
  const answer = await call(SHELL_OPS.save, {
    options: { defaultPath: options.defaultPath, filters: options.filters },
  });
  return typeof answer === 'string' && answer !== '' ? answer : null;
}

/** Creates or replaces the whole file with exactly these bytes (the bridge carries them to the shell as Base64). */
export async function writeFile(path: string, bytes: Uint8Array): Promise<void> {
  await call(SHELL_OPS.writeFile, { path, data: bytes });
}

/** Opens a web address (or a path) with the system's default handler; a refusal rejects. */
export async function openExternal(address: string): Promise<void> {
  await call(SHELL_OPS.openAddress, { path: address });
}
