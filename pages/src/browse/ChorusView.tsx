import { useCallback, useState } from 'react';
import type { ChorusChart } from '../api';
import { ContextMenu, MenuItem } from '../components/ContextMenu';
import { RichText } from '../components/RichText';
import { formatCount, formatDuration } from '../text/format';
import { canonicalInstrument, instrumentLabel } from '../text/instruments';
import { chorusArtUrl, chorusCopyText, chorusDifficulties, copyToClipboard } from './charts';
import type { ChorusContext } from './context';
import { DownloadCell, SaveToSelect, downloadMenuDisabled, downloadMenuLabel } from './shared';
import { SearchToolbar } from './SearchToolbar';
import { useSearch } from './useSearch';

export const chorusInstruments: ReadonlyArray<[string, string]> = [
  ['', 'Any instrument'],
  ['guitar', 'Guitar'],
  ['guitarcoop', 'Co-op Guitar'],
  ['rhythm', 'Rhythm'],
  ['bass', 'Bass'],
  ['drums', 'Drums'],
  ['keys', 'Keys'],
  ['guitarghl', 'GHL Guitar'],
  ['guitarcoopghl', 'GHL Co-op'],
  ['rhythmghl', 'GHL Rhythm'],
  ['bassghl', 'GHL Bass'],
];

/** Instrument labels in the order of the chart's difficulty map. */
export function mapChips(map: Readonly<Record<string, number>>): string[] {
  const keys = new Set<string>();
  for (const [name, tier] of Object.entries(map)) {
    const key = tier >= 0 ? canonicalInstrument(name) : undefined;
    if (key) keys.add(key);
  }
  return [...keys].map(instrumentLabel);
}

export function ChorusView(ctx: ChorusContext) {
  const { api } = ctx;
  const [query, setQuery] = useState('');
  const [instrument, setInstrument] = useState('');
  const [menu, setMenu] = useState<{ chart: ChorusChart; x: number; y: number } | null>(null);
  const search = useSearch(async (page) => {
    const answer = await api.searchChorus(query, page, instrument);
    return { count: answer.found, items: answer.data };
  });
  const hasFolders = ctx.libraryPaths.length > 0;
  const closeMenu = useCallback(() => setMenu(null), []);
  const inLibrary = (chart: ChorusChart) => ctx.downloadedMd5s.has(chart.md5);

  return (
    <div className="browse">
      <SearchToolbar
        source={ctx.source}
        onSourceChange={ctx.onSourceChange}
        placeholder="Search Chorus Encore by title, artist, or charter"
        query={query}
        onQueryChange={setQuery}
        search={search}
      />
      <div className="options-row">
        <select aria-label="Instrument" value={instrument} onChange={(event) => setInstrument(event.target.value)}>
          {chorusInstruments.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
        <button type="button" disabled={search.searching} onClick={search.search}>
          Apply
        </button>
        <label className="checkbox">
          <input type="checkbox" checked={ctx.noVideo} onChange={(event) => ctx.onNoVideoChange(event.target.checked)} />
          Skip video backgrounds
        </label>
        {search.count > 0 && <span className="dim">{formatCount(search.count)} charts</span>}
        <span className="filter-spacer" />
        <SaveToSelect libraryPaths={ctx.libraryPaths} folder={ctx.downloadFolder} onChange={ctx.onDownloadFolderChange} />
      </div>
      {!hasFolders && (
        <div className="info-notice">Add a library folder (in the sidebar) to choose where downloaded charts are saved.</div>
      )}
      {search.error !== null && (
        <div className="error-notice" role="alert">
          {search.error}
        </div>
      )}
      <div className="results">
        {!search.searched ? (
          <div className="empty-state">
            <h2>Browse Chorus Encore</h2>
            <p>
              Search the community chart database and download charts straight into your library. Leave the box empty
              and hit Search to see the most recently added charts. Click a result to see its details.
            </p>
          </div>
        ) : search.results.length === 0 && !search.searching && search.error === null ? (
          <p className="empty-state">No charts matched your search.</p>
        ) : (
          search.results.map((chart) => {
            const art = chorusArtUrl(chart);
            return (
              <div
                key={`${chart.chartId}-${chart.md5}`}
                className={ctx.selected?.md5 === chart.md5 ? 'chart-row selected' : 'chart-row'}
                onClick={() => ctx.onSelect(chart)}
                onContextMenu={(event) => {
                  event.preventDefault();
                  setMenu({ chart, x: event.clientX, y: event.clientY });
                }}
              >
                {art ? <img className="thumb" src={art} alt="" loading="lazy" /> : <span className="thumb placeholder">♪</span>}
                <div className="chart-main">
                  <div className="chart-title">{chart.name ? <RichText text={chart.name} /> : 'Unknown'}</div>
                  <div className="chart-artist">
                    {chart.artist ? <RichText text={chart.artist} /> : 'Unknown artist'}
                    {chart.charter && (
                      <>
                        , <span className="dim">charted by <RichText text={chart.charter} /></span>
                      </>
                    )}
                  </div>
                  <div className="chips">
                    {mapChips(chorusDifficulties(chart)).map((label) => (
                      <span key={label} className="chip">
                        {label}
                      </span>
                    ))}
                    {chart.hasVideoBackground && <span className="chip accent-chip">video</span>}
                  </div>
                </div>
                <span className="chart-length dim">{chart.song_length ? formatDuration(chart.song_length) : ''}</span>
                <div className="action-cell" onClick={(event) => event.stopPropagation()}>
                  <DownloadCell
                    state={ctx.states.get(chart.md5)}
                    inLibrary={inLibrary(chart)}
                    canDownload={hasFolders}
                    onDownload={() => ctx.onDownload(chart)}
                  />
                </div>
              </div>
            );
          })
        )}
        {search.results.length > 0 && search.hasMore && (
          <button type="button" className="load-more" disabled={search.searching} onClick={search.loadMore}>
            {search.searching ? 'Loading...' : 'Load more'}
          </button>
        )}
      </div>
      {menu && (
        <ContextMenu x={menu.x} y={menu.y} onClose={closeMenu}>
          <MenuItem
            disabled={downloadMenuDisabled(ctx.states.get(menu.chart.md5), inLibrary(menu.chart), hasFolders)}
            onSelect={() => {
              setMenu(null);
              ctx.onDownload(menu.chart);
            }}
          >
            {downloadMenuLabel(ctx.states.get(menu.chart.md5), inLibrary(menu.chart))}
          </MenuItem>
          <MenuItem
            onSelect={() => {
              setMenu(null);
              copyToClipboard(chorusCopyText(menu.chart));
            }}
          >
            Copy "Artist - Title"
          </MenuItem>
        </ContextMenu>
      )}
    </div>
  );
}
