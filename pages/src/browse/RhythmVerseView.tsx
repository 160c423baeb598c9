import { useCallback, useState } from 'react';
import type { RhythmVerseChart } from '../api';
import { ContextMenu, MenuItem } from '../components/ContextMenu';
import { formatDuration, formatSize } from '../text/format';
import { copyText, copyToClipboard, isConPackage, isDownloadable } from './charts';
import { mapChips } from './ChorusView';
import type { RhythmVerseContext } from './context';
import { DownloadCell, SaveToSelect, downloadMenuDisabled, downloadMenuLabel } from './shared';
import { SearchToolbar } from './SearchToolbar';
import { useSearch } from './useSearch';

const instruments: ReadonlyArray<[string, string]> = [
  ['', 'Any instrument'],
  ['drums', 'Drums'],
  ['guitar', 'Guitar'],
  ['bass', 'Bass'],
  ['vocals', 'Vocals'],
  ['keys', 'Keys'],
  ['prokeys', 'Pro Keys'],
  ['proguitar', 'Pro Guitar'],
  ['probass', 'Pro Bass'],
];

const genres: ReadonlyArray<[string, string]> = [
  ['', 'Any genre'],
  ['rock', 'Rock'],
  ['metal', 'Metal'],
  ['pop', 'Pop'],
  ['poprock', 'Pop-Rock'],
  ['alternative', 'Alternative'],
  ['indie', 'Indie'],
  ['punk', 'Punk'],
  ['classicrock', 'Classic Rock'],
  ['hiphop', 'Hip-Hop'],
  ['electronic', 'Electronic'],
  ['country', 'Country'],
  ['jazz', 'Jazz'],
  ['blues', 'Blues'],
  ['classical', 'Classical'],
  ['funk', 'Funk'],
  ['folk', 'Folk'],
];

export function RhythmVerseView(ctx: RhythmVerseContext) {
  const { api } = ctx;
  const [query, setQuery] = useState('');
  const [instrument, setInstrument] = useState('');
  const [genre, setGenre] = useState('');
  const [year, setYear] = useState('');
  const [menu, setMenu] = useState<{ chart: RhythmVerseChart; x: number; y: number } | null>(null);
  const closeMenu = useCallback(() => setMenu(null), []);
  const search = useSearch(async (page) => {
    const answer = await api.searchRhythmverse(query, page, instrument, year, genre);
    return { count: answer.total, items: answer.songs };
  });
  const hasFolders = ctx.libraryPaths.length > 0;
  const inLibrary = (chart: RhythmVerseChart) => ctx.downloadedFileIds.has(chart.fileId);

  const select = (label: string, value: string, set: (value: string) => void, options: ReadonlyArray<[string, string]>) => (
    <select aria-label={label} value={value} onChange={(event) => set(event.target.value)}>
      {options.map(([v, text]) => (
        <option key={v} value={v}>
          {text}
        </option>
      ))}
    </select>
  );

  return (
    <div className="browse">
      <SearchToolbar
        source={ctx.source}
        onSourceChange={ctx.onSourceChange}
        placeholder="Search RhythmVerse by title or artist"
        query={query}
        onQueryChange={setQuery}
        search={search}
      />
      <div className="options-row">
        {select('Instrument', instrument, setInstrument, instruments)}
        {select('Genre', genre, setGenre, genres)}
        <input
          type="number"
          className="year-field"
          aria-label="Year"
          placeholder="Year"
          value={year}
          onChange={(event) => setYear(event.target.value)}
        />
        <button type="button" disabled={search.searching} onClick={search.search}>
          Apply
        </button>
        <span className="filter-spacer" />
        <SaveToSelect libraryPaths={ctx.libraryPaths} folder={ctx.downloadFolder} onChange={ctx.onDownloadFolderChange} />
      </div>
      {!hasFolders && <div className="info-notice">Add a library folder (in Settings) to choose where downloads are saved.</div>}
      {search.error !== null && (
        <div className="error-notice" role="alert">
          {search.error}
        </div>
      )}
      <div className="results">
        {!search.searched ? (
          <div className="empty-state">
            <h2>Browse RhythmVerse</h2>
            <p>
              The largest collection of charts for YARG, Clone Hero and Rock Band. Search or apply filters; hit Search
              with an empty box for the latest. RhythmVerse-hosted charts download straight in; externally hosted ones
              open in your browser.
            </p>
          </div>
        ) : search.results.length === 0 && !search.searching && search.error === null ? (
          <p className="empty-state">No charts matched.</p>
        ) : (
          search.results.map((chart) => (
            <div
              key={chart.fileId}
              className={ctx.selected?.fileId === chart.fileId ? 'chart-row selected' : 'chart-row'}
              onClick={() => ctx.onSelect(chart)}
              onContextMenu={(event) => {
                event.preventDefault();
                setMenu({ chart, x: event.clientX, y: event.clientY });
              }}
            >
              {chart.albumArtUrl ? (
                <img className="thumb" src={chart.albumArtUrl} alt="" loading="lazy" />
              ) : (
                <span className="thumb placeholder">♪</span>
              )}
              <div className="chart-main">
                <div className="chart-title">{chart.title || 'Unknown'}</div>
                <div className="chart-artist">
                  {chart.artist || 'Unknown artist'}
                  {chart.charter && (
                    <>
                      , <span className="dim">{chart.charter}</span>
                    </>
                  )}
                </div>
                <div className="chips">
                  {isConPackage(chart) && <span className="chip accent-chip">CON</span>}
                  {mapChips(chart.difficulties ?? {}).map((label) => (
                    <span key={label} className="chip">
                      {label}
                    </span>
                  ))}
                </div>
              </div>
              <span className="chart-length dim">
                {formatDuration(chart.songLengthMs)}
                {(chart.sizeBytes ?? 0) > 0 && <small className="chart-size">{formatSize(chart.sizeBytes)}</small>}
              </span>
              <div className="action-cell" onClick={(event) => event.stopPropagation()}>
                {isDownloadable(chart) ? (
                  <DownloadCell
                    state={ctx.states.get(chart.fileId)}
                    inLibrary={inLibrary(chart)}
                    canDownload={hasFolders}
                    onDownload={() => ctx.onDownload(chart)}
                  />
                ) : inLibrary(chart) ? (
                  <span className="accent">✓ In library</span>
                ) : (
                  <button type="button" title={chart.openUrl ?? undefined} onClick={() => ctx.onOpenPage(chart)}>
                    Open ↗
                  </button>
                )}
              </div>
            </div>
          ))
        )}
        {search.results.length > 0 && search.hasMore && (
          <button type="button" className="load-more" disabled={search.searching} onClick={search.loadMore}>
            {search.searching ? 'Loading...' : 'Load more'}
          </button>
        )}
      </div>
      {menu && (
        <ContextMenu x={menu.x} y={menu.y} onClose={closeMenu}>
          {isDownloadable(menu.chart) ? (
            <MenuItem
              disabled={downloadMenuDisabled(ctx.states.get(menu.chart.fileId), inLibrary(menu.chart), hasFolders)}
              onSelect={() => {
                setMenu(null);
                ctx.onDownload(menu.chart);
              }}
            >
              {downloadMenuLabel(ctx.states.get(menu.chart.fileId), inLibrary(menu.chart))}
            </MenuItem>
          ) : (
            <MenuItem
              onSelect={() => {
                setMenu(null);
                ctx.onOpenPage(menu.chart);
              }}
            >
              Open download page ↗
            </MenuItem>
          )}
          <MenuItem
            onSelect={() => {
              setMenu(null);
              copyToClipboard(copyText(menu.chart.artist, menu.chart.title));
            }}
          >
            Copy "Artist - Title"
          </MenuItem>
        </ContextMenu>
      )}
    </div>
  );
}
