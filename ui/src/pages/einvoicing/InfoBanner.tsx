import { Link } from 'react-router-dom';
import { authorizationAddress, isTokenRefusal, useRememberTokenRefusal } from '../../lib/anafRefusal';

/** A banner's text and whether it tells of a failure (red) or of anything else (blue). */
export interface Banner {
  text: string;
  tone: 'blue' | 'red';
}

export const NO_BANNER: Banner = { text: '', tone: 'blue' };
export const notice = (text: string): Banner => ({ text, tone: 'blue' });
export const failure = (text: string): Banner => ({ text, tone: 'red' });

/**
 * The one message line of an e-invoicing screen: the outcome of the last action, with "X" to clear it. A refused token
 * is shown with the way to the authorization screen of the company (`firmaId`).
 */
export function InfoBanner({
  text,
  onClose,
  tone = 'blue',
  firmaId,
}: {
  text: string;
  onClose?: () => void;
  tone?: 'blue' | 'red';
  firmaId?: number;
}) {
  useRememberTokenRefusal(tone === 'red', text, firmaId);
  if (text === '') return null;
  const colours = tone === 'red' ? 'border-red-300 bg-red-50 text-red-800' : 'border-blue-200 bg-blue-50 text-blue-800';
  return (
    <div role="status" data-tone={tone} className={`rounded border px-4 py-2 text-sm ${colours}`}>
      {onClose && (
        <button type="button" className="float-right font-bold" onClick={onClose}>
          X
        </button>
      )}
      <span data-message className="whitespace-pre-wrap [overflow-wrap:anywhere]">
        {text}
      </span>
      {tone === 'red' && isTokenRefusal(text) && (
        <Link to={authorizationAddress(firmaId)} className="ml-2 font-medium underline" data-testid="renew-link">
          Deschide Autorizare
        </Link>
      )}
    </div>
  );
}
