import { shellInvoke } from '../shell/ipc';

/** Arguments of one command: camelCase keys, a record always under `data`. */
export type CommandArgs = Record<string, unknown>;

/**
 * Sends one command to the core. Resolves with the JSON answer as the core wrote it; rejects with the plain error
 * text (a string, never an Error), which screens show as it is or after their own prefix.
 */
export function invokeCommand<T>(name: string, args: CommandArgs = {}): Promise<T> {
  return shellInvoke(name, args).then(
    (value) => value as T,
    (reason: unknown) => {
      throw errorText(reason);
    },
  );
}

/** The bridge rejects with an Error; anything else that reaches us is still turned into the one text a screen shows. */
export function errorText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  if (typeof reason === 'string') return reason;
  if (reason !== null && typeof reason === 'object' && typeof (reason as { message?: unknown }).message === 'string') {
    return (reason as { message: string }).message;
  }
  return String(reason);
}
