/** The one message line of an e-invoicing screen: the outcome of the last action, with "X" to clear it. */
export function InfoBanner({
  text,
  onClose,
  tone = 'blue',
}: {
  text: string;
  onClose?: () => void;
  tone?: 'blue' | 'red';
}) {
  if (text === '') return null;
  const colours = tone === 'red' ? 'border-red-300 bg-red-50 text-red-800' : 'border-blue-200 bg-blue-50 text-blue-800';
  return (
    <div role="status" data-tone={tone} className={`rounded border px-4 py-2 text-sm ${colours}`}>
      {onClose && (
        <button type="button" className="float-right font-bold" onClick={onClose}>
          X
        </button>
      )}
      <span data-message className="whitespace-pre-wrap">
        {text}
      </span>
    </div>
  );
}
