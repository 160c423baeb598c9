import type { ReactNode } from 'react';
import type { Setlist } from '../api';
import { formatCount } from '../text/format';
import type { View } from '../view';
import { DynamicIcon, ListIcon, MusicIcon, SheetsIcon } from './Icons';
import { Logo } from './Logo';

interface SidebarProps {
  view: View;
  onNavigate: (view: View) => void;
  songCount: number;
  setlists: readonly Setlist[];
  scanning: boolean;
  canRescan: boolean;
  onRescan: () => void;
}

export function Sidebar({ view, onNavigate, songCount, setlists, scanning, canRescan, onRescan }: SidebarProps) {
  const item = (target: View, icon: ReactNode, label: string, badge?: string) => (
    <button
      type="button"
      className={view === target ? 'nav-item active' : 'nav-item'}
      aria-current={view === target ? 'page' : undefined}
      onClick={() => onNavigate(target)}
    >
      <span className="nav-icon" aria-hidden="true">
        {icon}
      </span>
      <span className="nav-label">{label}</span>
      {badge !== undefined && <span className="badge">{badge}</span>}
    </button>
  );
  return (
    <nav className="sidebar">
      <div className="brand">
        <Logo size={22} />
        <span className="brand-word">Brevanta</span>
      </div>
      <div className="nav-list">
        {item('library', <MusicIcon />, 'Library', formatCount(songCount))}
        {item('duplicates', <SheetsIcon />, 'Duplicates')}
      </div>
      <section className="setlists" aria-label="Setlists">
        <h2 className="sidebar-heading">
          <ListIcon />
          Setlists
        </h2>
        {setlists.length === 0 ? (
          <p className="sidebar-hint">No setlists yet.</p>
        ) : (
          <ul className="setlist-list">
            {setlists.map((setlist) => (
              <li key={setlist.id} className="setlist-item">
                {setlist.rules != null && (
                  <span className="dynamic-mark">
                    <DynamicIcon />
                  </span>
                )}
                <span className="setlist-name" title={setlist.name}>
                  {setlist.name}
                </span>
                <span className="badge">{formatCount(setlist.songIds.length)}</span>
              </li>
            ))}
          </ul>
        )}
      </section>
      <button type="button" className="rescan" disabled={scanning || !canRescan} onClick={onRescan}>
        {scanning ? 'Scanning...' : 'Rescan library'}
      </button>
      <div className="sidebar-footer">
        {item('settings', '⚙', 'Settings')}
      </div>
    </nav>
  );
}
