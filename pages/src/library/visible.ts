// The library's visible list. The sorted order of the whole library is kept
// per sort column and direction, the filters applied to it are kept until they
// change, so a keystroke in the search box only searches.
import type { Song } from '../api';
import { canonicalGenre } from '../genres';
import { decadeOf } from '../text/format';
import { stripTags } from '../text/songText';
import { collator } from './collate';
import { characterMask, type SongEntry } from './songIndex';
import type { Filters, SortDir, SortKey } from './viewState';

const numericKeys = new Set<SortKey>(['songLengthMs', 'sizeBytes']);

/**
 * Ranks of the songs by one column: equal ranks for values that compare equal,
 * numerically for lengths and sizes, otherwise by text without tags in the
 * user's locale at base strength.
 */
function ranks(entries: readonly SongEntry[], key: SortKey): Float64Array {
  const out = new Float64Array(entries.length);
  if (numericKeys.has(key)) {
    entries.forEach((entry, i) => (out[i] = Number(entry.song[key as 'songLengthMs' | 'sizeBytes']) || 0));
    return out;
  }
  const texts = entries.map((entry) => stripTags(String(entry.song[key] ?? '')));
  // Collate each distinct text once; most columns repeat their values a lot.
  const distinct = [...new Set(texts)].sort(collator.compare);
  const rankOf = new Map<string, number>();
  let rank = 0;
  distinct.forEach((text, i) => {
    if (i > 0 && collator.compare(distinct[i - 1]!, text) !== 0) rank += 1;
    rankOf.set(text, rank);
  });
  texts.forEach((text, i) => (out[i] = rankOf.get(text)!));
  return out;
}

/** The whole library in display order; songs that compare equal keep library order in both directions. */
export function sortEntries(entries: readonly SongEntry[], key: SortKey, dir: SortDir): SongEntry[] {
  const rank = ranks(entries, key);
  const sign = dir === 'asc' ? 1 : -1;
  const order = entries.map((_, i) => i);
  order.sort((a, b) => sign * (rank[a]! - rank[b]!) || a - b);
  return order.map((i) => entries[i]!);
}

function songFilter(filters: Filters): ((song: Song) => boolean) | null {
  const tests: Array<(song: Song) => boolean> = [];
  const { charter, source, genre, decade, format, icon } = filters;
  if (charter) tests.push((song) => stripTags(song.charter).trim() === charter);
  if (source) tests.push((song) => song.source === source);
  if (genre) tests.push((song) => canonicalGenre(song.genre) === genre);
  if (decade) tests.push((song) => decadeOf(song.year) === decade);
  if (format) tests.push((song) => song.format === format);
  if (icon) {
    const wanted = icon.toLowerCase();
    tests.push((song) => song.icon.toLowerCase() === wanted);
  }
  if (tests.length === 0) return null;
  return (song) => tests.every((test) => test(song));
}

/**
 * The sorted entries that have every chosen instrument and pass the six
 * filters. These change far less often than the search text, so the search
 * runs on their result.
 */
export function filterEntries(
  sorted: readonly SongEntry[],
  instruments: readonly string[],
  filters: Filters,
): readonly SongEntry[] {
  const filter = songFilter(filters);
  if (instruments.length === 0 && filter === null) return sorted;
  return sorted.filter(
    (entry) => instruments.every((key) => entry.instruments.has(key)) && (filter === null || filter(entry.song)),
  );
}

export interface SearchMatches {
  base: readonly SongEntry[];
  tokens: readonly string[];
  /** The songs whose haystack holds every token, in the order of the base. */
  entries: readonly SongEntry[];
  songs: readonly Song[];
}

interface Token {
  text: string;
  mask: number;
  /** A single letter: the mask test is the whole answer. */
  letter: boolean;
}

function matchesAll(entry: SongEntry, tokens: readonly Token[]): boolean {
  for (const token of tokens) {
    if ((entry.characters & token.mask) !== token.mask) return false;
    if (!token.letter && !entry.haystack.includes(token.text)) return false;
  }
  return true;
}

/** Whether every song that matches `now` matched `before`: each earlier token lies inside a new one. */
function narrows(before: readonly string[], now: readonly string[]): boolean {
  return before.every((old) => now.some((token) => token.includes(old)));
}

/**
 * The entries of `base` that match the search tokens. While the user types on,
 * the new tokens only narrow the previous ones, so the previous matches are
 * searched instead of the whole base; the result is the same either way.
 */
export function searchMatches(
  base: readonly SongEntry[],
  tokens: readonly string[],
  previous: SearchMatches | null = null,
): SearchMatches {
  if (tokens.length === 0) return { base, tokens, entries: base, songs: base.map((entry) => entry.song) };
  const from = previous !== null && previous.base === base && narrows(previous.tokens, tokens) ? previous.entries : base;
  const prepared = tokens.map((text) => ({ text, mask: characterMask(text), letter: /^[a-z]$/.test(text) }));
  const entries: SongEntry[] = [];
  const songs: Song[] = [];
  for (const entry of from) {
    if (!matchesAll(entry, prepared)) continue;
    entries.push(entry);
    songs.push(entry.song);
  }
  return { base, tokens, entries, songs };
}
