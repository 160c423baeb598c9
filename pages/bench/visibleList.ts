// How long the library takes to recompute what it shows per search keystroke,
// with 50,000 generated songs. Run: npm run bench
//
// "keystroke" is the page's work for one change of the search text: tokens,
// the search over the kept sorted and filtered list, and the table's rows.
// Two baselines from the same run: one plain pass over the songs (the floor),
// and the naive recompute that normalises every song and sorts per keystroke.
import type { Song } from '../src/api';
import { collator } from '../src/library/collate';
import { groupRanking, tableRows } from '../src/library/rows';
import { indexSongs, normaliseSearchText, searchTokens } from '../src/library/songIndex';
import { noFilters, type Filters, type GroupBy, type SortKey } from '../src/library/viewState';
import { filterEntries, searchMatches, sortEntries, type SearchMatches } from '../src/library/visible';
import { stripTags } from '../src/text/songText';

const songCount = 50_000;

/** A small deterministic generator, so every run measures the same library. */
function random(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const words = [
  'night', 'drive', 'fire', 'über', 'storm', 'black', 'river', 'ghost', 'motor', 'heart', 'stone', 'electric',
  'dream', 'café', 'shadow', 'thunder', 'neon', 'wolf', 'glass', 'summer', 'AC/DC', 'crown', 'velvet', 'iron',
];
const genres = ['Rock', 'Metal', 'alt rock', 'Pop', 'Punk', 'prog', 'J-Rock', 'Indie', 'edm', ''];

function generateSongs(count: number): Song[] {
  const next = random(42);
  const pick = <T>(list: readonly T[]) => list[Math.floor(next() * list.length)]!;
  const phrase = (n: number) => Array.from({ length: 1 + Math.floor(next() * n) }, () => pick(words)).join(' ');
  // A large library: about one artist per ten songs, a few hundred charters.
  const artists = Array.from({ length: count / 10 }, (_, i) => `${phrase(2)} ${i}`);
  const charters = Array.from({ length: 400 }, (_, i) =>
    i % 10 === 0 ? `<color=#ffaa00>${pick(words)}</color>` : `${pick(words)}${i}`,
  );
  return Array.from({ length: count }, (_, i) => {
    const path = `/library/${i % 40}/song-${i}`;
    return {
      id: path,
      path,
      hash: (i % 997).toString(16),
      hashSha1: '',
      name: phrase(4),
      artist: pick(artists),
      album: phrase(3),
      genre: pick(genres),
      year: String(1960 + Math.floor(next() * 65)),
      charter: pick(charters),
      songLengthMs: Math.floor(next() * 400_000),
      previewStartMs: 0,
      difficulties: { guitar: Math.floor(next() * 7) - 1, bass: Math.floor(next() * 7) - 1, drums: 3 },
      format: pick(['Chart', 'Midi', 'Sng', 'Con']),
      packed: false,
      hasAlbumArt: true,
      artPath: null,
      stems: ['song'],
      sizeBytes: Math.floor(next() * 50_000_000),
      modified: 0,
      source: `/library/${i % 40}`,
      icon: i % 7 === 0 ? 'customshub' : '',
    };
  });
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

/** Per-keystroke times of typing `text` one character at a time, `rounds` times over. */
function typing(text: string, rounds: number, keystroke: (search: string) => unknown): number[] {
  const times: number[] = [];
  for (let round = 0; round < rounds; round++) {
    for (let length = 1; length <= text.length; length++) {
      const started = performance.now();
      keystroke(text.slice(0, length));
      times.push(performance.now() - started);
    }
  }
  return times;
}

interface Scenario {
  name: string;
  sortKey: SortKey;
  groupBy: GroupBy;
  filters: Filters;
}

const scenarios: Scenario[] = [
  { name: 'search, by title', sortKey: 'name', groupBy: 'none', filters: noFilters },
  { name: 'search, by artist, grouped by artist', sortKey: 'artist', groupBy: 'artist', filters: noFilters },
  { name: 'search with genre and decade filters', sortKey: 'name', groupBy: 'none', filters: { ...noFilters, genre: 'Rock', decade: '1980s' } },
];

const songs = generateSongs(songCount);
const query = 'night drive uber';
const rounds = 5;

const timed = <T>(work: () => T): [T, number] => {
  const started = performance.now();
  const result = work();
  return [result, performance.now() - started];
};

const indexTimes = [0, 1, 2].map(() => timed(() => indexSongs(songs))[1]);
const entries = indexSongs(songs);

// Baselines from this run: one plain pass reading one field of every song, and
// the naive recompute per keystroke (normalise every song, search, sort).
const plainPass = median(typing(query, rounds, (search) => songs.filter((song) => song.name.length > search.length)));
const naive = median(
  typing(query, 1, (search) => {
    const tokens = searchTokens(search);
    return songs
      .filter((song) => {
        const haystack = normaliseSearchText(
          [song.name, song.artist, song.album, song.charter, song.genre].map(stripTags).join(' '),
        );
        return tokens.every((token) => haystack.includes(token));
      })
      .sort((a, b) => collator.compare(stripTags(a.name), stripTags(b.name)));
  }),
);

console.log(`${songCount.toLocaleString('en')} songs; typing "${query}" ${rounds} times (${query.length * rounds} keystrokes)`);
console.log(`index once per song list, median of 3: ${median(indexTimes).toFixed(0)} ms`);
console.log(`baselines: one plain pass ${plainPass.toFixed(2)} ms; naive recompute per keystroke ${naive.toFixed(1)} ms`);

for (const scenario of scenarios) {
  const [sorted, sortMs] = timed(() => sortEntries(entries, scenario.sortKey, 'asc'));
  const [filtered, filterMs] = timed(() => filterEntries(sorted, [], scenario.filters));
  const ranking = scenario.groupBy === 'none' ? null : groupRanking(songs, scenario.groupBy);

  // As the page does: the last search narrows the next while typing on.
  let last: SearchMatches | null = null;
  const keystroke = (search: string) => {
    last = searchMatches(filtered, searchTokens(search), last);
    return tableRows(last.songs, ranking);
  };
  // Warm the engine before measuring.
  typing(query, 2, keystroke);
  const page = median(typing(query, rounds, keystroke));
  // The first keystroke of a fresh search has nothing to narrow.
  const fresh = median(
    typing(query.slice(0, 1), 20, (search) => {
      last = null;
      return keystroke(search);
    }),
  );

  console.log(`\n${scenario.name} (${filtered.length.toLocaleString('en')} songs pass the filters)`);
  console.log(`  once per sort column: ${sortMs.toFixed(0)} ms; once per filter change: ${filterMs.toFixed(1)} ms`);
  console.log(`  per keystroke, median: ${page.toFixed(2)} ms (goal under 16 ms); ${(page / plainPass).toFixed(1)}x one plain pass; naive is ${(naive / page).toFixed(0)}x slower`);
  console.log(`  first keystroke of a fresh search, median: ${fresh.toFixed(2)} ms; ${(fresh / plainPass).toFixed(1)}x one plain pass`);
}
