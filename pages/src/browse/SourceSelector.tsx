import { useEffect, useRef, useState, type ReactNode } from 'react';
import { ChorusIcon, RhythmVerseIcon } from '../components/Icons';
import { Logo } from '../components/Logo';

export type BrowseSource = 'chorus' | 'rhythmverse' | 'official' | 'community' | 'csc';
export type CatalogSource = 'official' | 'community' | 'csc';

export const browseSources: ReadonlyArray<{ value: BrowseSource; label: string; icon: ReactNode }> = [
  { value: 'chorus', label: 'Chorus Encore', icon: <ChorusIcon /> },
  { value: 'rhythmverse', label: 'RhythmVerse', icon: <RhythmVerseIcon /> },
  { value: 'official', label: 'Official Setlists', icon: <Logo size={16} /> },
  { value: 'community', label: 'Community Setlists & Packs', icon: <Logo size={16} /> },
  { value: 'csc', label: 'CSC Monthly & Quarterly', icon: <Logo size={16} /> },
];

export const isCatalogSource = (source: BrowseSource): source is CatalogSource =>
  source === 'official' || source === 'community' || source === 'csc';

export function sourceInfo(source: BrowseSource) {
  return browseSources.find((entry) => entry.value === source) ?? browseSources[0]!;
}

export function SourceSelector({ source, onChange }: { source: BrowseSource; onChange: (source: BrowseSource) => void }) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const current = sourceInfo(source);

  useEffect(() => {
    if (!open) return undefined;
    const onPress = (event: MouseEvent) => {
      if (!ref.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress, true);
    return () => document.removeEventListener('mousedown', onPress, true);
  }, [open]);

  return (
    <div className="source-selector" ref={ref}>
      <button type="button" className="source-button" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {current.icon}
        <strong>{current.label}</strong>
        <span aria-hidden="true">▾</span>
      </button>
      {open && (
        <div className="source-menu" role="menu">
          {browseSources.map((entry) => (
            <button
              key={entry.value}
              type="button"
              role="menuitem"
              className={entry.value === current.value ? 'menu-item active' : 'menu-item'}
              onClick={() => {
                setOpen(false);
                onChange(entry.value);
              }}
            >
              {entry.icon}
              {entry.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
