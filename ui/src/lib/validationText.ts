// What the validation service says about a rejected e-invoice, as lines a user reads: its answer is JSON
// ({"stare":"nok","Messages":[{"message":"E: ..."}],"trace_id":"..."}), and only the messages are meant for people.

/** One message per line; a text that is not such an answer is given back as it came. */
export function validationText(message: string): string {
  let answer: unknown;
  try {
    answer = JSON.parse(message);
  } catch {
    return message;
  }
  if (typeof answer !== 'object' || answer === null) return message;
  const list = (answer as { Messages?: unknown }).Messages;
  if (!Array.isArray(list)) return message;
  const lines = list
    .map((m) => (typeof m === 'object' && m !== null ? (m as { message?: unknown }).message : m))
    .filter((m): m is string => typeof m === 'string' && m.trim() !== '');
  return lines.length > 0 ? lines.join('\n') : message;
}
