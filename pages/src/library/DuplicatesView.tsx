import { useMemo } from 'react';
import type { Song } from '../api';
import { RichText } from '../components/RichText';
import { formatCount, formatSize } from '../text/format';
import { duplicateGroups } from './duplicates';

interface DuplicatesViewProps {
  songs: readonly Song[];
  selectedSongId: string | null;
  onSelect: (song: Song) => void;
  onContextMenu: (song: Song, x: number, y: number) => void;
}

const containerKind = (song: Song) => (song.format === 'Sng' ? '.sng' : song.format);

export function DuplicatesView({ songs, selectedSongId, onSelect, onContextMenu }: DuplicatesViewProps) {
  const groups = useMemo(() => duplicateGroups(songs), [songs]);
  if (groups.length === 0) {
    return (
      <div className="duplicates empty-state">
        <h2>No duplicates found</h2>
        <p>
          No two songs share an identical chart MD5. Duplicates are matched on the MD5 hash of the chart, so only
          true byte-identical copies are flagged.
        </p>
      </div>
    );
  }
  const involved = groups.reduce((sum, group) => sum + group.songs.length, 0);
  return (
    <div className="duplicates">
      <p className="duplicates-summary">
        {`${formatCount(groups.length)} duplicate groups, ${formatCount(involved)} songs involved`}
      </p>
      {groups.map((group) => {
        const first = group.songs[0]!;
        return (
          <section key={group.hash} className="duplicate-group">
            <div className="duplicate-head">
              <span className="duplicate-title">
                {first.artist ? <RichText text={first.artist} /> : 'Unknown'}
                {' - '}
                {first.name ? <RichText text={first.name} /> : 'Unknown'}
              </span>
              <span className="badge">{group.songs.length}</span>
            </div>
            {group.songs.map((song) => (
              <div
                key={song.id}
                className={song.id === selectedSongId ? 'duplicate-row selected' : 'duplicate-row'}
                title={song.path}
                onClick={() => onSelect(song)}
                onContextMenu={(event) => {
                  event.preventDefault();
                  onContextMenu(song, event.clientX, event.clientY);
                }}
              >
                <span className="duplicate-charter">{song.charter ? <RichText text={song.charter} /> : '-'}</span>
                <span className="duplicate-kind">{containerKind(song)}</span>
                <span className="duplicate-size">{formatSize(song.sizeBytes)}</span>
                <span className="duplicate-path">{song.path}</span>
              </div>
            ))}
          </section>
        );
      })}
    </div>
  );
}
