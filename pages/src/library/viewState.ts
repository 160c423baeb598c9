// What the library view remembers while other views are shown.

export const filterKeys = ['charter', 'source', 'genre', 'decade', 'format', 'icon'] as const;
export type FilterKey = (typeof filterKeys)[number];
export type Filters = Record<FilterKey, string>;

export const sortKeys = [
  'name',
  'artist',
  'album',
  'genre',
  'year',
  'charter',
  'songLengthMs',
  'format',
  'sizeBytes',
] as const;
export type SortKey = (typeof sortKeys)[number];
export type SortDir = 'asc' | 'desc';
export type GroupBy = 'none' | 'artist' | 'charter';

export interface LibraryViewState {
  search: string;
  /** Instrument keys every shown song must have, in the order chosen. */
  instruments: string[];
  filters: Filters;
  groupBy: GroupBy;
  sortKey: SortKey;
  sortDir: SortDir;
  /** Checked song ids in checking order; may include songs the filters hide. */
  checked: ReadonlySet<string>;
  /** The id last toggled by its checkbox, for Shift ranges. */
  anchor: string | null;
}

export const noFilters: Filters = { charter: '', source: '', genre: '', decade: '', format: '', icon: '' };

export const initialLibraryViewState: LibraryViewState = {
  search: '',
  instruments: [],
  filters: noFilters,
  groupBy: 'none',
  sortKey: 'name',
  sortDir: 'asc',
  checked: new Set(),
  anchor: null,
};

/** Clicking the sort column's heading flips it; another heading sorts by it ascending. */
export function nextSort(state: Pick<LibraryViewState, 'sortKey' | 'sortDir'>, key: SortKey) {
  if (state.sortKey !== key) return { sortKey: key, sortDir: 'asc' as const };
  return { sortKey: key, sortDir: state.sortDir === 'asc' ? ('desc' as const) : ('asc' as const) };
}

/** The library with one filter set: no search, instruments or grouping, the other filters cleared. */
export function onlyFilter(state: LibraryViewState, key: FilterKey, value: string): LibraryViewState {
  return { ...state, search: '', instruments: [], groupBy: 'none', filters: { ...noFilters, [key]: value } };
}
