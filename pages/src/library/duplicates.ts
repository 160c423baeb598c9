import type { Song } from '../api';
import { stripTags } from '../text/songText';
import { collator } from './collate';

export interface DuplicateGroup {
  hash: string;
  songs: Song[];
}

export function duplicateLabel(song: Song): string {
  const part = (text: string) => stripTags(text) || 'Unknown';
  return `${part(song.artist)} - ${part(song.name)}`;
}

/** Songs sharing a chart hash, two or more; largest groups first, then by label. */
export function duplicateGroups(songs: readonly Song[]): DuplicateGroup[] {
  const byHash = new Map<string, Song[]>();
  for (const song of songs) {
    if (!song.hash) continue;
    const members = byHash.get(song.hash);
    if (members) members.push(song);
    else byHash.set(song.hash, [song]);
  }
  return [...byHash]
    .filter(([, members]) => members.length >= 2)
    .map(([hash, members]) => ({ hash, songs: members, label: duplicateLabel(members[0]!) }))
    .sort((a, b) => b.songs.length - a.songs.length || collator.compare(a.label, b.label))
    .map(({ hash, songs: members }) => ({ hash, songs: members }));
}
