import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { fetchAds, nextRefetchDelay, type Accent, type Ad } from '../lib/ads';
import { openExternal } from './facilities';

const ACCENT_CLASSES: Readonly<Record<Accent, string>> = {
  blue: 'bg-blue-100 text-blue-600',
  amber: 'bg-amber-100 text-amber-600',
  green: 'bg-green-100 text-green-600',
  purple: 'bg-purple-100 text-purple-600',
  teal: 'bg-teal-100 text-teal-600',
};

function Slide({ ad }: { ad: Ad }) {
  const navigate = useNavigate();
  const follow = () => {
    if (!ad.link) return;
    if (ad.link.kind === 'external') openExternal(ad.link.url).catch(() => {});
    else navigate(ad.link.path);
  };
  return (
    <div
      data-testid="ad-slide"
      onClick={follow}
      className={`flex min-h-[140px] items-center justify-center px-14 py-5 transition-colors duration-500 ${ad.link ? 'cursor-pointer' : ''}`}
      style={{ backgroundColor: ad.backgroundColor }}
    >
      <div className="flex w-full max-w-[56rem] items-center gap-5">
        {ad.imageUrl ? (
          <img src={ad.imageUrl} alt={ad.title ?? ''} className="max-h-[110px] w-auto rounded-lg object-contain" />
        ) : ad.icon ? (
          <div
            className={`flex h-12 w-12 shrink-0 items-center justify-center rounded-full ${ad.accent ? ACCENT_CLASSES[ad.accent] : 'bg-gray-100 text-gray-600'}`}
          >
            <svg
              data-testid="ad-icon"
              viewBox="0 0 24 24"
              className="h-6 w-6"
              fill="none"
              stroke="currentColor"
              strokeWidth={1.5}
              strokeLinecap="round"
              strokeLinejoin="round"
              aria-hidden="true"
            >
              <path d={ad.icon} />
            </svg>
          </div>
        ) : null}
        <div className="min-w-0">
          {ad.title && (
            <h3 className="font-semibold" style={{ color: ad.textColor ?? '#1e293b' }}>
              {ad.title}
            </h3>
          )}
          {ad.description && (
            <p className="mt-1 text-sm opacity-80" style={{ color: ad.textColor ?? '#475569' }}>
              {ad.description}
            </p>
          )}
          {ad.link && ad.buttonText && (
            <span
              data-testid="ad-chip"
              className="mt-2 inline-flex items-center gap-1 rounded-full px-3 py-1 text-xs font-medium"
              style={{ backgroundColor: ad.buttonColor, color: ad.buttonTextColor }}
            >
              {ad.buttonText}
              <svg
                viewBox="0 0 20 20"
                className="h-3 w-3"
                fill="none"
                stroke="currentColor"
                strokeWidth={2}
                aria-hidden="true"
              >
                <path d="M8 5l5 5-5 5" strokeLinecap="round" strokeLinejoin="round" />
              </svg>
            </span>
          )}
        </div>
      </div>
    </div>
  );
}

function Arrow({ side, onClick }: { side: 'left' | 'right'; onClick: () => void }) {
  return (
    <button
      type="button"
      aria-label={side === 'left' ? 'Anunțul anterior' : 'Anunțul următor'}
      onClick={onClick}
      className={`absolute top-1/2 -translate-y-1/2 ${side === 'left' ? 'left-2' : 'right-2'} flex h-8 w-8 items-center justify-center rounded-full bg-white/70 text-gray-700 shadow hover:bg-white`}
    >
      <svg viewBox="0 0 20 20" className="h-4 w-4" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true">
        <path d={side === 'left' ? 'M12 5l-5 5 5 5' : 'M8 5l5 5-5 5'} strokeLinecap="round" strokeLinejoin="round" />
      </svg>
    </button>
  );
}

/**
 * The maker's announcements, one at a time. Invisible until a first list arrives; every failure of the maker's API
 * is silent, and nothing else of the program depends on it.
 */
export function AdCarousel() {
  const [ads, setAds] = useState<Ad[]>([]);
  const [index, setIndex] = useState(0);
  const [paused, setPaused] = useState(false);

  useEffect(() => {
    let alive = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const load = async () => {
      const list = await fetchAds();
      if (!alive) return;
      if (list) {
        setAds(list);
        setIndex((i) => (list.length < i + 1 ? 0 : i));
      }
      timer = setTimeout(load, nextRefetchDelay());
    };
    void load();
    return () => {
      alive = false;
      clearTimeout(timer);
    };
  }, []);

  const count = ads.length;
  const current = ads[index];

  useEffect(() => {
    if (paused || count < 2 || !current) return;
    const timer = setTimeout(() => setIndex((i) => (i + 1) % count), current.durationMs);
    return () => clearTimeout(timer);
  }, [index, ads, paused, count, current]);

  if (!current) return null;
  return (
    <div
      data-testid="ad-carousel"
      className="relative mt-6 overflow-hidden rounded-xl border border-gray-200 shadow-sm"
      onMouseEnter={() => setPaused(true)}
      onMouseLeave={() => setPaused(false)}
    >
      <Slide ad={current} />
      <Arrow side="left" onClick={() => setIndex((i) => (i - 1 + count) % count)} />
      <Arrow side="right" onClick={() => setIndex((i) => (i + 1) % count)} />
      <div className="absolute bottom-2 left-1/2 flex -translate-x-1/2 gap-1.5">
        {ads.map((_, i) => (
          <button
            key={i}
            type="button"
            aria-label={`Anunțul ${i + 1}`}
            aria-current={i === index}
            onClick={() => setIndex(i)}
            className={`h-2 rounded-full ${i === index ? 'w-5 bg-gray-600' : 'w-2 bg-gray-300'}`}
          />
        ))}
      </div>
    </div>
  );
}
