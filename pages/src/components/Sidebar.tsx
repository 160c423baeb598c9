import type { ReactNode } from 'react';
import type { Setlist } from '../api';
import { RenameField } from '../setlists/RenameField';
import { formatCount } from '../text/format';
import type { View } from '../view';
import { DownloadIcon, DynamicIcon, ListIcon, MusicIcon, PlusIcon, SheetsIcon } from './Icons';
import { Logo } from './Logo';

interface SidebarProps {
  view: View;
  onNavigate: (view: View) => void;
  songCount: number;
  setlists: readonly Setlist[];
  openSetlistId: string | null;
  onOpenSetlist: (id: string) => void;
  onSetlistMenu: (setlist: Setlist, x: number, y: number) => void;
  onAddSetlist: () => void;
  renamingId: string | null;
  onRename: (id: string, text: string) => void;
  onCancelRename: () => void;
  scanning: boolean;
  canRescan: boolean;
  onRescan: () => void;
}

export function Sidebar(props: SidebarProps) {
  const { view, onNavigate, songCount, setlists, scanning, canRescan, onRescan } = props;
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
        {item('browse', <DownloadIcon />, 'Download')}
        {item('duplicates', <SheetsIcon />, 'Duplicates')}
      </div>
      <section className="setlists" aria-label="Setlists">
        <h2 className="sidebar-heading">
          <ListIcon />
          Setlists
          <span className="filter-spacer" />
          <button type="button" className="icon-button" title="New or import setlist" aria-label="New or import setlist" onClick={props.onAddSetlist}>
            <PlusIcon size={12} />
          </button>
        </h2>
        {setlists.length === 0 ? (
          <p className="sidebar-hint">No setlists yet.</p>
        ) : (
          <ul className="setlist-list">
            {setlists.map((setlist) => {
              const open = view === 'setlist' && props.openSetlistId === setlist.id;
              return (
                <li key={setlist.id}>
                  {props.renamingId === setlist.id ? (
                    <RenameField
                      name={setlist.name}
                      onCommit={(text) => props.onRename(setlist.id, text)}
                      onCancel={props.onCancelRename}
                    />
                  ) : (
                    <button
                      type="button"
                      className={open ? 'setlist-item nav-item active' : 'setlist-item nav-item'}
                      aria-current={open ? 'page' : undefined}
                      onClick={() => props.onOpenSetlist(setlist.id)}
                      onContextMenu={(event) => {
                        event.preventDefault();
                        props.onSetlistMenu(setlist, event.clientX, event.clientY);
                      }}
                    >
                      {setlist.rules != null && (
                        <span className="dynamic-mark">
                          <DynamicIcon />
                        </span>
                      )}
                      <span className="setlist-name" title={setlist.name}>
                        {setlist.name}
                      </span>
                      <span className="badge">{formatCount(setlist.songIds.length)}</span>
                    </button>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </section>
      <button type="button" className="rescan" disabled={scanning || !canRescan} onClick={onRescan}>
        {scanning ? 'Scanning...' : 'Rescan library'}
      </button>
      <div className="sidebar-footer">{item('settings', '⚙', 'Settings')}</div>
    </nav>
  );
}
