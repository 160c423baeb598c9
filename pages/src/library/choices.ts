// The choices of the library's filter bar, derived once per song list.
import { canonicalGenre } from '../genres';
import { decadeOf } from '../text/format';
import { instrumentOrder } from '../text/instruments';
import { stripTags } from '../text/songText';
import { collator } from './collate';
import type { SongEntry } from './songIndex';

export interface FilterChoices {
  charters: string[];
  folders: string[];
  icons: string[];
  genres: string[];
  decades: string[];
  formats: string[];
  instruments: string[];
}

const capitals = (text: string) => text.replace(/[^A-Z]/g, '').length;

export function filterChoices(entries: readonly SongEntry[]): FilterChoices {
  const charters = new Set<string>();
  const folders = new Set<string>();
  const genres = new Set<string>();
  const decades = new Set<string>();
  const formats = new Set<string>();
  const instruments = new Set<string>();
  // One entry per key ignoring case, spelled with the most capitals.
  const icons = new Map<string, string>();
  for (const { song, instruments: present } of entries) {
    const charter = stripTags(song.charter).trim();
    if (charter) charters.add(charter);
    if (song.source) folders.add(song.source);
    genres.add(canonicalGenre(song.genre));
    const decade = decadeOf(song.year);
    if (decade) decades.add(decade);
    if (song.format !== 'None') formats.add(song.format);
    present.forEach((key) => instruments.add(key));
    if (song.icon) {
      const folded = song.icon.toLowerCase();
      const kept = icons.get(folded);
      if (kept === undefined || capitals(song.icon) > capitals(kept)) icons.set(folded, song.icon);
    }
  }
  const byLocale = (values: Iterable<string>) => [...values].sort(collator.compare);
  const plain = (values: Iterable<string>) => [...values].sort();
  return {
    charters: byLocale(charters),
    folders: byLocale(folders),
    icons: byLocale(icons.values()),
    genres: byLocale(genres),
    decades: plain(decades),
    formats: plain(formats),
    instruments: instrumentOrder.filter((key) => instruments.has(key)),
  };
}
