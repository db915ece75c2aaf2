import { databaseErrorText } from '../lib/databaseErrors';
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
      throw plainErrorText(reason);
    },
  );
}

/**
 * The one text a screen shows for a failure: the core's own, except that a database refusal is said in Romanian
 * first, the engine's words after it.
 */
export function errorText(reason: unknown): string {
  return databaseErrorText(plainErrorText(reason));
}

/** The bridge rejects with an Error; anything else that reaches us is still turned into text. */
function plainErrorText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  if (typeof reason === 'string') return reason;
  if (reason !== null && typeof reason === 'object' && typeof (reason as { message?: unknown }).message === 'string') {
    return (reason as { message: string }).message;
  }
  return String(reason);
}
