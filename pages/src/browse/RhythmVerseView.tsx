import { useState } from 'react';
import type { RhythmVerseChart } from '../api';
import { formatDuration, formatSize } from '../text/format';
import { copyText, isConPackage, isDownloadable } from './charts';
import { mapChips } from './ChorusView';
import type { RhythmVerseContext } from './context';
import { ChartCells, ResultList } from './ResultList';
import { DownloadCell, SaveToSelect } from './shared';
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
      <ResultList
        search={search}
        hasFolders={hasFolders}
        intro={{
          title: 'Browse RhythmVerse',
          text:
            'The largest collection of charts for YARG, Clone Hero and Rock Band. Search or apply filters; hit Search ' +
            'with an empty box for the latest. RhythmVerse-hosted charts download straight in; externally hosted ones ' +
            'open in your browser.',
        }}
        emptyText="No charts matched."
        keyOf={(chart) => chart.fileId}
        isSelected={(chart) => ctx.selected?.fileId === chart.fileId}
        onSelect={ctx.onSelect}
        primaryAction={(chart) =>
          isDownloadable(chart)
            ? {
                kind: 'download',
                state: ctx.states.get(chart.fileId),
                inLibrary: inLibrary(chart),
                onDownload: () => ctx.onDownload(chart),
              }
            : { kind: 'open', onOpen: () => ctx.onOpenPage(chart) }
        }
        copyText={(chart) => copyText(chart.artist, chart.title)}
        onCopyFailed={ctx.onCopyFailed}
        row={(chart) => (
          <ChartCells
            art={chart.albumArtUrl}
            title={chart.title || 'Unknown'}
            artist={
              <>
                {chart.artist || 'Unknown artist'}
                {chart.charter && (
                  <>
                    , <span className="dim">{chart.charter}</span>
                  </>
                )}
              </>
            }
            chips={
              <>
                {isConPackage(chart) && <span className="chip accent-chip">CON</span>}
                {mapChips(chart.difficulties ?? {}).map((label) => (
                  <span key={label} className="chip">
                    {label}
                  </span>
                ))}
              </>
            }
            length={
              <>
                {formatDuration(chart.songLengthMs)}
                {(chart.sizeBytes ?? 0) > 0 && <small className="chart-size">{formatSize(chart.sizeBytes)}</small>}
              </>
            }
            action={
              isDownloadable(chart) ? (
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
              )
            }
          />
        )}
      />
    </div>
  );
}
