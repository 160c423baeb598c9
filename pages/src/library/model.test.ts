import { describe, expect, it } from 'vitest';
import type { Song } from '../api';
import { song } from '../test/fakeNative';
import { clickCheckbox, clickHeaderCheckbox, headerCheck } from './checks';
import { filterChoices } from './choices';
import { duplicateGroups } from './duplicates';
import { groupRanking, isGroupHeader, tableRows } from './rows';
import { indexSongs, searchTokens } from './songIndex';
import { noFilters, type Filters, type SortDir, type SortKey } from './viewState';
import { filterEntries, searchMatches, sortEntries, type SearchMatches } from './visible';

const library = (fields: Array<Partial<Song>>) => fields.map((f, i) => song({ path: `/songs/${i}`, ...f }));

function visible(songs: Song[], search: string, filters: Partial<Filters> = {}, instruments: string[] = []) {
  const sorted = sortEntries(indexSongs(songs), 'name', 'asc');
  return searchMatches(filterEntries(sorted, instruments, { ...noFilters, ...filters }), searchTokens(search)).songs;
}

describe('search', () => {
  const songs = library([
    { name: 'Highway to Hell', artist: 'AC/DC' },
    { name: 'Drive', album: 'Night Moves' },
    { name: 'Über Alles', artist: 'Motörhead', charter: '<color=#f00>Zed</color>' },
    { name: 'Plain', genre: 'Shoegaze' },
    // Each field loses its own tags; a stray bracket never swallows the next field.
    { name: 'Less <than', artist: 'more> Than' },
  ]);
  it.each([
    ['', 5],
    ['ac dc', 1],
    ['AC/DC highway', 1],
    ['night drive', 1],
    ['u', 1],
    ['ÜBER motorhead', 1],
    ['zed', 1],
    ['color', 0],
    ['shoegaze', 1],
    ['  ...  ', 5],
    ['than more', 1],
    ['drive nothing', 0],
  ])('%j finds %i songs', (search, count) => {
    expect(visible(songs, search)).toHaveLength(count);
  });
});

describe('searchMatches', () => {
  it('narrows the previous matches while typing on and searches afresh otherwise', () => {
    const songs = library(
      ['night drive', 'nightfall', 'drive in', 'dawn', 'nine', 'in the night'].map((name) => ({ name })),
    );
    const sorted = sortEntries(indexSongs(songs), 'name', 'asc');
    let previous: SearchMatches | null = null;
    for (const search of ['n', 'ni', 'nig', 'night', 'night ', 'night d', 'night dr', 'night d', 'ni', 'in', 'dawn', '']) {
      const tokens = searchTokens(search);
      previous = searchMatches(sorted, tokens, previous);
      expect(previous.songs.map((song) => song.name), search).toEqual(
        searchMatches(sorted, tokens).songs.map((song) => song.name),
      );
    }
  });
});

describe('filters', () => {
  const songs = library([
    { name: 'a', charter: '<b>Ann</b> ', icon: 'CustomsHub', year: '1987', format: 'Sng', genre: 'Alt Rock', difficulties: { drums: 2 } },
    { name: 'b', charter: 'Ann', icon: 'customshub', year: '1989', format: 'Chart', genre: ' alternative rock', difficulties: { drums: 0, bass: 1 } },
    { name: 'c', charter: 'Bob', icon: '', year: 'n/a', format: 'None', source: '/other', genre: 'comedy', difficulties: { bass: -1 } },
  ]);
  it.each([
    [{ charter: 'Ann' }, [], ['a', 'b']],
    [{ icon: 'CUSTOMSHUB' }, [], ['a', 'b']],
    [{ decade: '1980s', format: 'Chart' }, [], ['b']],
    [{ source: '/other' }, [], ['c']],
    [{ genre: 'Alternative' }, [], ['a', 'b']],
    [{ genre: 'Novelty/Other' }, [], ['c']],
    [{}, ['drums', 'bass'], ['b']],
    [{}, ['bass'], ['b']],
  ])('%j with instruments %j', (filters, instruments, names) => {
    expect(visible(songs, '', filters, instruments).map((s) => s.name)).toEqual(names);
  });

  it('offers each choice once, the icon spelled with the most capitals', () => {
    const choices = filterChoices(indexSongs([...songs, song({ path: '/x', charter: 'ann', icon: 'customsHub' })]));
    expect(choices.icons).toEqual(['CustomsHub']);
    expect(choices.charters).toEqual(['Ann', 'ann', 'Bob']);
    expect(choices.folders).toEqual(['/other', '/songs']);
    expect(choices.decades).toEqual(['1980s']);
    expect(choices.genres).toEqual(['Alternative', 'Novelty/Other']);
    expect(choices.formats).toEqual(['Chart', 'Sng']);
    expect(choices.instruments).toEqual(['bass', 'drums']);
  });
});

describe('sortEntries', () => {
  const songs = library([
    { name: 'b', year: '1999', sizeBytes: 20 },
    { name: 'A', year: '', sizeBytes: 3 },
    { name: 'á', year: '1980', sizeBytes: 100 },
    { name: '<b>c</b>', year: '1999' },
    { name: 'a', year: '', sizeBytes: 3 },
  ]);
  const order = (key: SortKey, dir: SortDir) => sortEntries(indexSongs(songs), key, dir).map((e) => e.song.id);
  it.each([
    // Equal keys keep library order in both directions.
    ['name', 'asc', [1, 2, 4, 0, 3]],
    ['name', 'desc', [3, 0, 1, 2, 4]],
    ['year', 'asc', [1, 4, 2, 0, 3]],
    ['year', 'desc', [0, 3, 2, 1, 4]],
    ['sizeBytes', 'asc', [3, 1, 4, 0, 2]],
  ] as const)('%s %s', (key, dir, indices) => {
    expect(order(key, dir)).toEqual(indices.map((i) => `/songs/${i}`));
  });
});

describe('tableRows', () => {
  it('groups by artist in locale order with Unknown among them', () => {
    const songs = library([
      { name: '1', artist: 'Yes' },
      { name: '2', artist: '' },
      { name: '3', artist: '<i>abba</i>' },
      { name: '4', artist: 'Yes' },
    ]);
    const ranking = groupRanking(songs, 'artist');
    const rows = (shown: Song[]) =>
      tableRows(shown, ranking).map((r) => (isGroupHeader(r) ? `${r.groupKey}:${r.count}` : r.name));
    expect(rows(songs)).toEqual(['abba:1', '3', 'Unknown:1', '2', 'Yes:2', '1', '4']);
    expect(rows([songs[3]!, songs[1]!])).toEqual(['Unknown:1', '2', 'Yes:1', '4']);
    expect(tableRows(songs, null)).toBe(songs);
  });
});

describe('checkboxes', () => {
  const visible = ['a', 'b', 'c', 'd'].map((id) => ({ id }));
  it.each([
    { checked: [], anchor: null, id: 'b', shift: false, after: ['b'] },
    { checked: ['b'], anchor: 'b', id: 'b', shift: false, after: [] },
    { checked: ['a'], anchor: 'a', id: 'c', shift: true, after: ['a', 'b', 'c'] },
    { checked: ['d', 'x'], anchor: 'd', id: 'b', shift: true, after: ['d', 'x', 'b', 'c'] },
    // The anchor is filtered out: only the clicked song toggles.
    { checked: ['x'], anchor: 'x', id: 'c', shift: true, after: ['x', 'c'] },
    { checked: ['c'], anchor: null, id: 'c', shift: true, after: [] },
  ])('$checked, anchor $anchor, click $id shift $shift', ({ checked, anchor, id, shift, after }) => {
    expect([...clickCheckbox(new Set(checked), anchor, id, shift, visible)]).toEqual(after);
  });

  it.each([
    { checked: [], visible: [], state: { checked: false, mixed: false }, after: [] },
    { checked: ['x'], visible: ['a'], state: { checked: false, mixed: true }, after: ['x', 'a'] },
    { checked: ['a', 'x'], visible: ['a'], state: { checked: true, mixed: false }, after: ['x'] },
  ])('header with $checked over $visible', ({ checked, visible: ids, state, after }) => {
    const shown = ids.map((id) => ({ id }));
    expect(headerCheck(new Set(checked), shown)).toEqual(state);
    expect([...clickHeaderCheckbox(new Set(checked), shown)]).toEqual(after);
  });
});

describe('duplicateGroups', () => {
  it('lists shared hashes, largest first, then by label', () => {
    const songs = library([
      { hash: 'h1', artist: 'Zed', name: 'One' },
      { hash: 'h2', artist: '', name: 'Two' },
      { hash: '' },
      { hash: 'h1' },
      { hash: 'h3', artist: 'Solo' },
      { hash: 'h2' },
      { hash: '' },
      { hash: 'h4', artist: 'abc' },
      { hash: 'h4' },
      { hash: 'h4' },
    ]);
    expect(duplicateGroups(songs).map((g) => [g.hash, g.songs.map((s) => s.id)])).toEqual([
      ['h4', ['/songs/7', '/songs/8', '/songs/9']],
      ['h2', ['/songs/1', '/songs/5']],
      ['h1', ['/songs/0', '/songs/3']],
    ]);
  });
});
