// The result list and context menu both chart services share.
import { useCallback, useState, type ReactNode } from 'react';
import { ContextMenu, MenuItem } from '../components/ContextMenu';
import type { DownloadState } from '../downloads/queue';
import { copyToClipboard } from './charts';
import { downloadMenuDisabled, downloadMenuLabel } from './shared';

/** What the list needs of a useSearch state. */
export interface SearchState<T> {
  searched: boolean;
  searching: boolean;
  error: string | null;
  results: T[];
  hasMore: boolean;
  loadMore: () => void;
}

/** The first menu item: download the chart, or open its page where it cannot be downloaded here. */
export type PrimaryAction =
  | { kind: 'download'; state: DownloadState | undefined; inLibrary: boolean; onDownload: () => void }
  | { kind: 'open'; onOpen: () => void };

export interface ResultListProps<T> {
  search: SearchState<T>;
  hasFolders: boolean;
  /** Shown before the first search. */
  intro: { title: string; text: string };
  emptyText: string;
  keyOf: (item: T) => string;
  isSelected: (item: T) => boolean;
  onSelect: (item: T) => void;
  /** The row's cells: art, text, length and action. */
  row: (item: T) => ReactNode;
  primaryAction: (item: T) => PrimaryAction;
  /** "Artist - Title" for the clipboard. */
  copyText: (item: T) => string;
  onCopyFailed: (error: unknown) => void;
}

export function ResultList<T>(props: ResultListProps<T>) {
  const { search } = props;
  const [menu, setMenu] = useState<{ item: T; x: number; y: number } | null>(null);
  const closeMenu = useCallback(() => setMenu(null), []);
  const choose = (action: () => void) => () => {
    setMenu(null);
    action();
  };
  const primary = menu ? props.primaryAction(menu.item) : null;

  return (
    <>
      {!props.hasFolders && (
        <div className="info-notice">Add a library folder (in Settings) to choose where downloaded charts are saved.</div>
      )}
      {search.error !== null && (
        <div className="error-notice" role="alert">
          {search.error}
        </div>
      )}
      <div className="results">
        {!search.searched ? (
          <div className="empty-state">
            <h2>{props.intro.title}</h2>
            <p>{props.intro.text}</p>
          </div>
        ) : search.results.length === 0 && !search.searching && search.error === null ? (
          <p className="empty-state">{props.emptyText}</p>
        ) : (
          search.results.map((item) => (
            <div
              key={props.keyOf(item)}
              className={props.isSelected(item) ? 'chart-row selected' : 'chart-row'}
              onClick={() => props.onSelect(item)}
              onContextMenu={(event) => {
                event.preventDefault();
                setMenu({ item, x: event.clientX, y: event.clientY });
              }}
            >
              {props.row(item)}
            </div>
          ))
        )}
        {search.results.length > 0 && search.hasMore && (
          <button type="button" className="load-more" disabled={search.searching} onClick={search.loadMore}>
            {search.searching ? 'Loading...' : 'Load more'}
          </button>
        )}
      </div>
      {menu && primary && (
        <ContextMenu x={menu.x} y={menu.y} onClose={closeMenu}>
          {primary.kind === 'download' ? (
            <MenuItem
              disabled={downloadMenuDisabled(primary.state, primary.inLibrary, props.hasFolders)}
              onSelect={choose(primary.onDownload)}
            >
              {downloadMenuLabel(primary.state, primary.inLibrary)}
            </MenuItem>
          ) : (
            <MenuItem onSelect={choose(primary.onOpen)}>Open download page ↗</MenuItem>
          )}
          <MenuItem onSelect={choose(() => copyToClipboard(props.copyText(menu.item), props.onCopyFailed))}>Copy "Artist - Title"</MenuItem>
        </ContextMenu>
      )}
    </>
  );
}

/** The cells of one chart row. */
export function ChartCells(props: {
  art: string | null | undefined;
  title: ReactNode;
  artist: ReactNode;
  chips: ReactNode;
  length: ReactNode;
  action: ReactNode;
}) {
  return (
    <>
      {props.art ? <img className="thumb" src={props.art} alt="" loading="lazy" /> : <span className="thumb placeholder">♪</span>}
      <div className="chart-main">
        <div className="chart-title">{props.title}</div>
        <div className="chart-artist">{props.artist}</div>
        <div className="chips">{props.chips}</div>
      </div>
      <span className="chart-length dim">{props.length}</span>
      <div className="action-cell" onClick={(event) => event.stopPropagation()}>
        {props.action}
      </div>
    </>
  );
}
