// Line icons drawn in the current text colour.
import type { ReactNode } from 'react';

function Icon({ size = 14, children }: { size?: number; children: ReactNode }) {
  return (
    <svg
      className="icon"
      width={size}
      height={size}
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.5"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

export const MusicIcon = () => (
  <Icon>
    <path d="M6 12.5V3.5l7-1.5v9" />
    <circle cx="4.3" cy="12.5" r="1.7" />
    <circle cx="11.3" cy="11" r="1.7" />
  </Icon>
);

export const SheetsIcon = () => (
  <Icon>
    <rect x="5" y="2" width="8.5" height="10" rx="1.2" />
    <path d="M3 5v8.3c0 .4.3.7.7.7H10" />
  </Icon>
);

export const ListIcon = () => (
  <Icon size={12}>
    <path d="M5.5 4h8M5.5 8h8M5.5 12h8" />
    <circle cx="2.5" cy="4" r=".6" fill="currentColor" />
    <circle cx="2.5" cy="8" r=".6" fill="currentColor" />
    <circle cx="2.5" cy="12" r=".6" fill="currentColor" />
  </Icon>
);

/** The mark of a setlist that fills itself by rules. */
export const DynamicIcon = () => (
  <Icon size={12}>
    <path d="M9 1.8 3.5 9h4l-1 5.2L12.5 7h-4z" />
  </Icon>
);

export const PlayIcon = () => (
  <Icon size={12}>
    <path d="M4.5 2.8v10.4L13 8z" fill="currentColor" />
  </Icon>
);

export const PauseIcon = () => (
  <Icon size={12}>
    <path d="M5 3v10M11 3v10" strokeWidth="2.4" />
  </Icon>
);

export const FolderIcon = () => (
  <Icon size={13}>
    <path d="M1.8 4.2c0-.7.5-1.2 1.2-1.2h3l1.5 1.6H13c.7 0 1.2.5 1.2 1.2v6.4c0 .7-.5 1.2-1.2 1.2H3c-.7 0-1.2-.5-1.2-1.2z" />
  </Icon>
);

export const BinIcon = () => (
  <Icon size={13}>
    <path d="M2.5 4h11M6 4V2.5h4V4M4 4l.7 9.5h6.6L12 4M6.7 6.5v4.5M9.3 6.5v4.5" />
  </Icon>
);

export const Spinner = () => <span className="spinner" aria-hidden="true" />;

export const DownloadIcon = () => (
  <Icon>
    <path d="M8 2v8.5M4.5 7 8 10.5 11.5 7M2.5 13.5h11" />
  </Icon>
);

export const PlusIcon = ({ size = 14 }: { size?: number }) => (
  <Icon size={size}>
    <path d="M8 3v10M3 8h10" />
  </Icon>
);

export const ImportIcon = ({ size = 14 }: { size?: number }) => (
  <Icon size={size}>
    <path d="M8 9.5V2M5 6.5l3 3 3-3M2.5 10v2.3c0 .7.5 1.2 1.2 1.2h8.6c.7 0 1.2-.5 1.2-1.2V10" />
  </Icon>
);

/** A round badge with a letter: the marks of the outside services and games. */
function Badge({ size, fill, ink, letter }: { size: number; fill: string; ink: string; letter: string }) {
  return (
    <svg className="badge-icon" width={size} height={size} viewBox="0 0 24 24" aria-hidden="true">
      <circle cx="12" cy="12" r="11" fill={fill} />
      <text x="12" y="16.5" textAnchor="middle" fontSize={letter.length > 1 ? 9 : 13} fontWeight="700" fill={ink} fontFamily="sans-serif">
        {letter}
      </text>
    </svg>
  );
}

export const ChorusIcon = ({ size = 16 }: { size?: number }) => <Badge size={size} fill="#6a4cd8" ink="#ffffff" letter="C" />;
export const RhythmVerseIcon = ({ size = 16 }: { size?: number }) => (
  <Badge size={size} fill="#d8343f" ink="#ffffff" letter="R" />
);
export const CloneHeroIcon = ({ size = 48 }: { size?: number }) => (
  <Badge size={size} fill="#1f6fd1" ink="#ffffff" letter="CH" />
);
export const YargIcon = ({ size = 48 }: { size?: number }) => <Badge size={size} fill="#2a2a2a" ink="#f0c93a" letter="Y" />;
