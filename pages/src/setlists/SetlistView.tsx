import { useRef, useState } from 'react';
import type { Setlist, Song } from '../api';
import { DynamicIcon } from '../components/Icons';
import { RichText } from '../components/RichText';
import { formatDuration } from '../text/format';

interface SetlistViewProps {
  setlist: Setlist;
  songById: ReadonlyMap<string, Song>;
  selectedSongId: string | null;
  onSelect: (song: Song) => void;
  onContextMenu: (song: Song, x: number, y: number) => void;
  onUpdate: (setlist: Setlist) => void;
  onRefresh: (id: string) => void;
  onExport: (setlist: Setlist) => void;
  onDelete: (id: string) => void;
}

function swap(ids: readonly string[], at: number, to: number): string[] | null {
  if (to < 0 || to >= ids.length) return null;
  const next = [...ids];
  [next[at], next[to]] = [next[to]!, next[at]!];
  return next;
}

export function SetlistView(props: SetlistViewProps) {
  const { setlist, songById } = props;
  // The id of the setlist whose name is being edited, so another setlist starts afresh.
  const [renaming, setRenaming] = useState<string | null>(null);
  const [draft, setDraft] = useState('');
  // Cleared by Enter or Escape, so the blur of the field as it goes away does not act again.
  const editing = useRef(false);
  const dynamic = setlist.rules != null;

  const startRename = () => {
    editing.current = true;
    setDraft(setlist.name);
    setRenaming(setlist.id);
  };
  const commit = () => {
    if (!editing.current) return;
    editing.current = false;
    setRenaming(null);
    const name = draft.trim();
    if (name !== '' && name !== setlist.name) props.onUpdate({ ...setlist, name });
  };
  const cancel = () => {
    editing.current = false;
    setRenaming(null);
  };
  const move = (at: number, to: number) => {
    const songIds = swap(setlist.songIds, at, to);
    if (songIds) props.onUpdate({ ...setlist, songIds });
  };

  const lengthMs = setlist.songIds.reduce((sum, id) => sum + (songById.get(id)?.songLengthMs || 0), 0);

  return (
    <div className="setlist-view">
      <header className="setlist-header">
        {renaming === setlist.id ? (
          <input
            type="text"
            className="setlist-rename"
            aria-label="Setlist name"
            autoFocus
            value={draft}
            onChange={(event) => setDraft(event.target.value)}
            onBlur={commit}
            onKeyDown={(event) => {
              if (event.key === 'Enter') commit();
              else if (event.key === 'Escape') cancel();
            }}
          />
        ) : (
          <h1 title="Double-click to rename" onDoubleClick={startRename}>
            {setlist.name}
          </h1>
        )}
        <span className="dim setlist-summary">
          {dynamic && (
            <span className="pill">
              <DynamicIcon />
              Dynamic
            </span>
          )}
          {setlist.songIds.length} songs, {formatDuration(lengthMs)}
        </span>
        <span className="filter-spacer" />
        {dynamic && (
          <button
            type="button"
            title="Re-run this setlist's rules against your current library"
            onClick={() => props.onRefresh(setlist.id)}
          >
            Refresh
          </button>
        )}
        <button type="button" onClick={startRename}>
          Rename
        </button>
        <button type="button" disabled={setlist.songIds.length === 0} onClick={() => props.onExport(setlist)}>
          Export Setlist
        </button>
        <button type="button" className="danger" onClick={() => props.onDelete(setlist.id)}>
          Delete
        </button>
      </header>
      {setlist.songIds.length === 0 ? (
        <p className="empty-state">This setlist is empty. Select songs in the Library and use "Add to setlist".</p>
      ) : (
        <ol className="setlist-songs">
          {setlist.songIds.map((id, i) => {
            const song = songById.get(id);
            const selected = song !== undefined && song.id === props.selectedSongId;
            return (
              <li
                key={`${i}:${id}`}
                className={selected ? 'setlist-row selected' : 'setlist-row'}
                onClick={() => song && props.onSelect(song)}
                onContextMenu={(event) => {
                  if (!song) return;
                  event.preventDefault();
                  props.onContextMenu(song, event.clientX, event.clientY);
                }}
              >
                <span className="dim">{i + 1}</span>
                <span className="setlist-title">
                  {song ? <RichText text={song.name} /> : <em className="dim">(missing song, no longer in library)</em>}
                </span>
                <span className="dim">{song && <RichText text={song.artist} />}</span>
                <span className="dim">{formatDuration(song?.songLengthMs)}</span>
                <span className="setlist-buttons" onClick={(event) => event.stopPropagation()} onContextMenu={(event) => event.stopPropagation()}>
                  <button type="button" className="small" title="Move up" onClick={() => move(i, i - 1)}>
                    ↑
                  </button>
                  <button type="button" className="small" title="Move down" onClick={() => move(i, i + 1)}>
                    ↓
                  </button>
                  <button
                    type="button"
                    className="small"
                    title="Remove"
                    onClick={() => props.onUpdate({ ...setlist, songIds: setlist.songIds.filter((other) => other !== id) })}
                  >
                    ×
                  </button>
                </span>
              </li>
            );
          })}
        </ol>
      )}
    </div>
  );
}
