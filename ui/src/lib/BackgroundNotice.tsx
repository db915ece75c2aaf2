import { Link } from 'react-router-dom';
import { create } from 'zustand';

// What an action left running in the background (a validation started by a screen since closed) has to say when it
// ends: shown above whatever screen is open, never by opening another screen or replacing a form.

export interface BackgroundNoticeText {
  text: string;
  tone: 'blue' | 'red';
  /** Where the user can see what it tells of, offered as a link. */
  link?: { to: string; label: string };
}

interface BackgroundNoticeState {
  notice: BackgroundNoticeText | null;
  show: (notice: BackgroundNoticeText) => void;
  clear: () => void;
}

export const useBackgroundNotice = create<BackgroundNoticeState>()((set) => ({
  notice: null,
  show: (notice) => set({ notice }),
  clear: () => set({ notice: null }),
}));

export function BackgroundNotice() {
  const notice = useBackgroundNotice((s) => s.notice);
  const clear = useBackgroundNotice((s) => s.clear);
  if (!notice) return null;
  const colours =
    notice.tone === 'red' ? 'border-red-300 bg-red-50 text-red-800' : 'border-blue-200 bg-blue-50 text-blue-800';
  return (
    <div role="status" data-testid="background-notice" className={`mb-4 rounded border px-4 py-2 text-sm ${colours}`}>
      <button type="button" className="float-right font-bold" onClick={clear}>
        X
      </button>
      <span className="whitespace-pre-line">{notice.text}</span>
      {notice.link && (
        <Link to={notice.link.to} onClick={clear} className="ml-2 font-medium underline">
          {notice.link.label}
        </Link>
      )}
    </div>
  );
}
