import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useCallback, useEffect, useRef, type MouseEvent } from 'react';
import type { Song } from '../api';
import { RichText } from '../components/RichText';
import { formatDuration, formatLabel, formatSize } from '../text/format';
import { stripTags } from '../text/songText';
import type { HeaderCheck } from './checks';
import { useTablePaintedMark } from './paintMarks';
import { isGroupHeader, type TableRow } from './rows';
import type { SortDir, SortKey } from './viewState';

const groupRowHeight = 26;
const songRowHeight = 30;

interface Column {
  key: SortKey;
  heading: string;
  align?: 'right';
  /** The cell's text; rich columns show it with its markup. */
  text: (song: Song) => string;
  rich?: boolean;
}

const columns: Column[] = [
  { key: 'name', heading: 'Title', text: (s) => s.name, rich: true },
  { key: 'artist', heading: 'Artist', text: (s) => s.artist, rich: true },
  { key: 'album', heading: 'Album', text: (s) => s.album, rich: true },
  { key: 'genre', heading: 'Genre', text: (s) => s.genre },
  { key: 'year', heading: 'Year', text: (s) => s.year },
  { key: 'charter', heading: 'Charter', text: (s) => s.charter, rich: true },
  { key: 'songLengthMs', heading: 'Length', align: 'right', text: (s) => formatDuration(s.songLengthMs) },
  { key: 'format', heading: 'Format', text: (s) => formatLabel(s.format) },
  { key: 'sizeBytes', heading: 'Size', align: 'right', text: (s) => formatSize(s.sizeBytes) },
];

interface LibraryTableProps {
  rows: readonly TableRow[];
  checked: ReadonlySet<string>;
  header: HeaderCheck;
  sortKey: SortKey;
  sortDir: SortDir;
  selectedSongId: string | null;
  onSort: (key: SortKey) => void;
  onHeaderCheck: () => void;
  onCheck: (id: string, shift: boolean) => void;
  onSelect: (song: Song) => void;
  onContextMenu: (song: Song, x: number, y: number) => void;
}

export function LibraryTable(props: LibraryTableProps) {
  const { rows, selectedSongId } = props;
  const scrollRef = useRef<HTMLDivElement>(null);
  const headerBox = useRef<HTMLInputElement>(null);

  // A new key function with new rows, so that sizes are taken afresh.
  const getItemKey = useCallback(
    (index: number) => {
      const row = rows[index]!;
      return isGroupHeader(row) ? `g:${row.groupKey}` : `s:${row.id}`;
    },
    [rows],
  );
  // The compiler is not used; the hook's instance changing in place is what the rows read.
  // eslint-disable-next-line react-hooks/incompatible-library -- see above
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: (index) => (isGroupHeader(rows[index]!) ? groupRowHeight : songRowHeight),
    getItemKey,
    overscan: 14,
  });

  useTablePaintedMark(rows.length > 0);

  useEffect(() => {
    if (headerBox.current) headerBox.current.indeterminate = props.header.mixed;
  }, [props.header.mixed]);

  // Only a change of selection scrolls, by the least distance that shows the row.
  useEffect(() => {
    if (selectedSongId === null) return;
    const index = rows.findIndex((row) => !isGroupHeader(row) && row.id === selectedSongId);
    if (index >= 0) virtualizer.scrollToIndex(index, { align: 'auto' });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- new rows alone must not scroll
  }, [selectedSongId]);

  return (
    <div className="table" role="table" aria-label="Songs">
      <div className="table-head" role="row">
        <span className="check-cell">
          <input
            ref={headerBox}
            type="checkbox"
            title="Select all"
            aria-label="Select all"
            checked={props.header.checked}
            onChange={props.onHeaderCheck}
          />
        </span>
        {columns.map((column) => (
          <button
            key={column.key}
            type="button"
            role="columnheader"
            className={column.align === 'right' ? 'heading right' : 'heading'}
            onClick={() => props.onSort(column.key)}
          >
            {column.heading}
            {props.sortKey === column.key && (props.sortDir === 'asc' ? ' ▲' : ' ▼')}
          </button>
        ))}
      </div>
      <div className="table-body" ref={scrollRef}>
        {rows.length === 0 ? (
          <div className="table-empty">No songs match your filters.</div>
        ) : (
          <div className="table-rows" style={{ height: virtualizer.getTotalSize() }}>
            {virtualizer.getVirtualItems().map((item) => {
              const row = rows[item.index]!;
              if (isGroupHeader(row)) {
                return (
                  <div key={item.key} className="group-row" role="row" style={rowStyle(item.start, item.size)}>
                    <span className="group-key">{row.groupKey}</span>
                    <span className="group-count">{row.count}</span>
                  </div>
                );
              }
              return (
                <SongRow
                  key={item.key}
                  song={row}
                  start={item.start}
                  size={item.size}
                  selected={row.id === selectedSongId}
                  checked={props.checked.has(row.id)}
                  onCheck={props.onCheck}
                  onSelect={props.onSelect}
                  onContextMenu={props.onContextMenu}
                />
              );
            })}
          </div>
        )}
      </div>
    </div>
  );
}

const rowStyle = (start: number, size: number) => ({ height: size, transform: `translateY(${start}px)` });

interface SongRowProps {
  song: Song;
  start: number;
  size: number;
  selected: boolean;
  checked: boolean;
  onCheck: (id: string, shift: boolean) => void;
  onSelect: (song: Song) => void;
  onContextMenu: (song: Song, x: number, y: number) => void;
}

const SongRow = memo(function SongRow({ song, start, size, selected, checked, ...on }: SongRowProps) {
  const classes = ['song-row', selected && 'selected', checked && 'checked'].filter(Boolean).join(' ');
  const label = stripTags(song.name) || 'song';
  return (
    <div
      className={classes}
      role="row"
      aria-selected={selected}
      style={rowStyle(start, size)}
      onClick={() => on.onSelect(song)}
      onContextMenu={(event: MouseEvent) => {
        event.preventDefault();
        on.onSelect(song);
        on.onContextMenu(song, event.clientX, event.clientY);
      }}
    >
      <span
        className="check-cell"
        onClick={(event) => {
          // The cell checks; it never selects the row.
          event.stopPropagation();
          on.onCheck(song.id, event.shiftKey);
        }}
      >
        <input type="checkbox" aria-label={`Check ${label}`} checked={checked} onChange={() => {}} />
      </span>
      {columns.map((column) => {
        const text = column.text(song);
        const plain = stripTags(text);
        return (
          <span key={column.key} role="cell" className={column.align === 'right' ? 'cell right' : 'cell'} title={plain}>
            {text === '' ? '-' : column.rich ? <RichText text={text} /> : text}
          </span>
        );
      })}
    </div>
  );
});
