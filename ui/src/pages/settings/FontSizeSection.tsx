import { DEFAULT_FONT_SIZE, MAX_FONT_SIZE, MIN_FONT_SIZE } from '../../shell/fontSize';
import { useAppStore } from '../../shell/store';
import { SettingsCard, secondaryButton } from './parts';

/** "16px (implicit)", "17px (mărit)", "15px (micșorat)". */
export function fontSizeLabel(px: number): string {
  const word = px === DEFAULT_FONT_SIZE ? '(implicit)' : px > DEFAULT_FONT_SIZE ? '(mărit)' : '(micșorat)';
  return `${px}px ${word}`;
}

/** The root text size of the whole interface; the store clamps, applies and keeps it across restarts. */
export function FontSizeSection() {
  const fontSize = useAppStore((s) => s.fontSize);
  const setFontSize = useAppStore((s) => s.setFontSize);

  return (
    <SettingsCard id="settings-text" title="Dimensiune text">
      <p className="mb-3 text-sm text-gray-600">
        Mărește sau micșorează textul din toată aplicația. Setarea se păstrează.
      </p>
      <div className="flex flex-wrap items-center gap-3">
        <button
          type="button"
          title="Micșorează"
          onClick={() => setFontSize(fontSize - 1)}
          disabled={fontSize <= MIN_FONT_SIZE}
          className={`${secondaryButton} disabled:opacity-50`}
        >
          A-
        </button>
        <input
          type="range"
          aria-label="Dimensiune text"
          min={MIN_FONT_SIZE}
          max={MAX_FONT_SIZE}
          step={1}
          value={fontSize}
          onChange={(e) => setFontSize(Number(e.target.value))}
          className="w-48"
        />
        <span data-testid="font-size-label" className="text-sm text-gray-700">
          {fontSizeLabel(fontSize)}
        </span>
        <button
          type="button"
          title="Mărește"
          onClick={() => setFontSize(fontSize + 1)}
          disabled={fontSize >= MAX_FONT_SIZE}
          className={`${secondaryButton} disabled:opacity-50`}
        >
          A+
        </button>
        {fontSize !== DEFAULT_FONT_SIZE && (
          <button type="button" onClick={() => setFontSize(DEFAULT_FONT_SIZE)} className={secondaryButton}>
            Resetează
          </button>
        )}
      </div>
    </SettingsCard>
  );
}
