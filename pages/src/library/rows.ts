import type { Song } from '../api';
import { stripTags } from '../text/songText';
import { collator } from './collate';
import type { GroupBy } from './viewState';

export interface GroupHeader {
  groupKey: string;
  count: number;
}

/** A song, or the header row of a group. Ungrouped rows are the visible list itself. */
export type TableRow = Song | GroupHeader;

export const isGroupHeader = (row: TableRow): row is GroupHeader => 'groupKey' in row;

/** The order of every group of the library, made once per song list and grouping. */
export interface GroupRanking {
  field: 'artist' | 'charter';
  /** Group keys in locale order. */
  keys: string[];
  /** The stored artist or charter text to the rank of its group key. */
  rankOf: Map<string, number>;
}

export function groupRanking(songs: readonly Song[], groupBy: Exclude<GroupBy, 'none'>): GroupRanking {
  const keyOf = new Map<string, string>();
  for (const song of songs) {
    const text = song[groupBy];
    if (!keyOf.has(text)) keyOf.set(text, stripTags(text).trim() || 'Unknown');
  }
  // Keys equal at base strength but spelled differently stay apart, in plain text order.
  const keys = [...new Set(keyOf.values())].sort((a, b) => collator.compare(a, b) || (a < b ? -1 : a > b ? 1 : 0));
  const rankOfKey = new Map(keys.map((key, rank) => [key, rank]));
  const rankOf = new Map([...keyOf].map(([text, key]) => [text, rankOfKey.get(key)!]));
  return { field: groupBy, keys, rankOf };
}

/**
 * One row per song, or the groups in locale order, each a header row and its
 * songs in visible order.
 */
export function tableRows(visible: readonly Song[], ranking: GroupRanking | null): readonly TableRow[] {
  if (ranking === null) return visible;
  const groups: Song[][] = new Array(ranking.keys.length);
  for (const song of visible) {
    const rank = ranking.rankOf.get(song[ranking.field])!;
    (groups[rank] ??= []).push(song);
  }
  const rows: TableRow[] = [];
  groups.forEach((members, rank) => {
    rows.push({ groupKey: ranking.keys[rank]!, count: members.length });
    for (const song of members) rows.push(song);
  });
  return rows;
}
