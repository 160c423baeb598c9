import { useState } from 'react';
import type { Setlist, Song } from '../api';
import { ContextMenu, MenuItem, MenuSeparator } from '../components/ContextMenu';

export interface SongMenuTarget {
  song: Song;
  x: number;
  y: number;
}

interface SongContextMenuProps {
  target: SongMenuTarget;
  setlists: readonly Setlist[];
  onClose: () => void;
  onOpenFolder: (song: Song) => void;
  onAddToSetlist: (song: Song, setlistId: string) => void;
  /** Asks for confirmation, then deletes. */
  onDelete: (song: Song) => void;
}

export function SongContextMenu({ target, setlists, onClose, ...actions }: SongContextMenuProps) {
  const [setlistsOpen, setSetlistsOpen] = useState(false);
  const { song } = target;
  const choose = (action: () => void) => () => {
    onClose();
    action();
  };
  return (
    <ContextMenu x={target.x} y={target.y} onClose={onClose}>
      <MenuItem onSelect={choose(() => actions.onOpenFolder(song))}>Open folder</MenuItem>
      {setlists.length === 0 ? (
        <MenuItem disabled>Add to setlist (none yet)</MenuItem>
      ) : (
        <>
          <MenuItem onSelect={() => setSetlistsOpen((open) => !open)}>
            <span className="menu-label">Add to setlist</span>
            <span className="caret">{setlistsOpen ? '▾' : '▸'}</span>
          </MenuItem>
          {setlistsOpen &&
            setlists.map((setlist) => (
              <MenuItem key={setlist.id} indent onSelect={choose(() => actions.onAddToSetlist(song, setlist.id))}>
                {setlist.name}
              </MenuItem>
            ))}
        </>
      )}
      <MenuSeparator />
      <MenuItem danger onSelect={choose(() => actions.onDelete(song))}>
        Delete song...
      </MenuItem>
    </ContextMenu>
  );
}
