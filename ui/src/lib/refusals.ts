import { errorText } from '../api/invoke';

// The core passes the database's refusals through in its own words ("Database error: UNIQUE constraint failed: ...").
// Where a screen knows what such a refusal means for what the user just did, it says so in Romanian instead; every
// other error is shown as the core gave it.

const UNIQUE = 'UNIQUE constraint failed';
const STILL_USED = 'FOREIGN KEY constraint failed';

export interface RefusalSentences {
  /** The record would repeat one that exists (a series and number already used). */
  duplicate?: string;
  /** The record is still used by others and cannot go. */
  stillUsed?: string;
}

export function refusalText(reason: unknown, sentences: RefusalSentences): string {
  const text = errorText(reason);
  if (sentences.duplicate !== undefined && text.includes(UNIQUE)) return sentences.duplicate;
  if (sentences.stillUsed !== undefined && text.includes(STILL_USED)) return sentences.stillUsed;
  return text;
}
