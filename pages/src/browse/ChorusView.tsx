import { useState } from 'react';
import type { ChorusChart } from '../api';
import { RichText } from '../components/RichText';
import { formatCount, formatDuration } from '../text/format';
import { canonicalInstrument, instrumentLabel } from '../text/instruments';
import { chorusArtUrl, chorusCopyText, chorusDifficulties } from './charts';
import type { ChorusContext } from './context';
import { ChartCells, ResultList } from './ResultList';
import { DownloadCell, SaveToSelect } from './shared';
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
  const search = useSearch(async (page) => {
    const answer = await api.searchChorus(query, page, instrument);
    return { count: answer.found, items: answer.data };
  });
  const hasFolders = ctx.libraryPaths.length > 0;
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
      <ResultList
        search={search}
        hasFolders={hasFolders}
        intro={{
          title: 'Browse Chorus Encore',
          text:
            'Search the community chart database and download charts straight into your library. Leave the box empty ' +
            'and hit Search to see the most recently added charts. Click a result to see its details.',
        }}
        emptyText="No charts matched your search."
        keyOf={(chart) => `${chart.chartId}-${chart.md5}`}
        isSelected={(chart) => ctx.selected?.md5 === chart.md5}
        onSelect={ctx.onSelect}
        primaryAction={(chart) => ({
          kind: 'download',
          state: ctx.states.get(chart.md5),
          inLibrary: inLibrary(chart),
          onDownload: () => ctx.onDownload(chart),
        })}
        copyText={chorusCopyText}
        onCopyFailed={ctx.onCopyFailed}
        row={(chart) => (
          <ChartCells
            art={chorusArtUrl(chart)}
            title={chart.name ? <RichText text={chart.name} /> : 'Unknown'}
            artist={
              <>
                {chart.artist ? <RichText text={chart.artist} /> : 'Unknown artist'}
                {chart.charter && (
                  <>
                    , <span className="dim">charted by <RichText text={chart.charter} /></span>
                  </>
                )}
              </>
            }
            chips={
              <>
                {mapChips(chorusDifficulties(chart)).map((label) => (
                  <span key={label} className="chip">
                    {label}
                  </span>
                ))}
                {chart.hasVideoBackground && <span className="chip accent-chip">video</span>}
              </>
            }
            length={chart.song_length ? formatDuration(chart.song_length) : ''}
            action={
              <DownloadCell
                state={ctx.states.get(chart.md5)}
                inLibrary={inLibrary(chart)}
                canDownload={hasFolders}
                onDownload={() => ctx.onDownload(chart)}
              />
            }
          />
        )}
      />
    </div>
  );
}
