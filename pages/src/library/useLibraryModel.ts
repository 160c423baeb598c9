import { useDeferredValue, useMemo, useRef } from 'react';
import type { Song } from '../api';
import { filterChoices, type FilterChoices } from './choices';
import { groupRanking, tableRows, type TableRow } from './rows';
import { indexSongs, searchTokens } from './songIndex';
import type { LibraryViewState } from './viewState';
import { filterEntries, searchMatches, sortEntries, type SearchMatches } from './visible';

export interface LibraryModel {
  choices: FilterChoices;
  /** Sorted, not grouped: the order of Shift ranges, Ctrl+A and the arrow keys. */
  visible: readonly Song[];
  rows: readonly TableRow[];
}

/** Everything the library view derives, each part recomputed only when its inputs change. */
export function useLibraryModel(songs: readonly Song[], state: LibraryViewState): LibraryModel {
  // Typing stays responsive: filtering follows a deferred copy of the search text.
  const search = useDeferredValue(state.search);
  const entries = useMemo(() => indexSongs(songs), [songs]);
  const choices = useMemo(() => filterChoices(entries), [entries]);
  const sorted = useMemo(() => sortEntries(entries, state.sortKey, state.sortDir), [entries, state.sortKey, state.sortDir]);
  const tokenText = searchTokens(search).join(' ');
  const filtered = useMemo(
    () => filterEntries(sorted, state.instruments, state.filters),
    [sorted, state.instruments, state.filters],
  );
  // The last search, for narrowing while the user types on. Any earlier result
  // is a valid start, so a render React throws away does no harm here.
  /* eslint-disable react-hooks/refs -- a cache, see above; what derives from it is memoised on the same inputs */
  const lastSearch = useRef<SearchMatches | null>(null);
  const visible = useMemo(() => {
    lastSearch.current = searchMatches(filtered, tokenText === '' ? [] : tokenText.split(' '), lastSearch.current);
    return lastSearch.current.songs;
  }, [filtered, tokenText]);
  const ranking = useMemo(
    () => (state.groupBy === 'none' ? null : groupRanking(songs, state.groupBy)),
    [songs, state.groupBy],
  );
  const rows = useMemo(() => tableRows(visible, ranking), [visible, ranking]);
  return { choices, visible, rows };
}
