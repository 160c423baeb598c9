// Per-song values that the library view derives once per song list.
import type { Song } from '../api';
import { instrumentSet } from '../text/instruments';
import { stripTags } from '../text/songText';

export interface SongEntry {
  song: Song;
  /** Normalised name, artist, album, charter and genre. */
  haystack: string;
  /** Which characters the haystack holds (see characterMask): a cheap first test per token. */
  characters: number;
  instruments: ReadonlySet<string>;
}

const combiningMarks = /[\u0300-\u036f]/g;
const nonAlphanumeric = /[^a-z0-9]+/g;

/** Lower case, accents dropped, every run of other characters one blank. */
const nonAscii = /[^\0-\x7f]/;

export function normaliseSearchText(text: string): string {
  let folded = text.toLowerCase();
  // Most song text is plain ASCII, which decomposition leaves as it is.
  if (nonAscii.test(folded)) folded = folded.normalize('NFKD').replace(combiningMarks, '');
  return folded.replace(nonAlphanumeric, ' ').trim();
}

export function searchTokens(text: string): string[] {
  return normaliseSearchText(text)
    .split(' ')
    .filter((token) => token !== '');
}

/**
 * One bit per letter, and the digits folded onto six more bits. A text can only
 * contain a token whose bits it has; a letter's bit alone says it is there.
 */
export function characterMask(text: string): number {
  let mask = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code >= 97 && code <= 122) mask |= 1 << (code - 97);
    else if (code >= 48 && code <= 57) mask |= 1 << (26 + ((code - 48) % 6));
  }
  return mask;
}

export function indexSongs(songs: readonly Song[]): SongEntry[] {
  // Artists, albums, charters and genres repeat a lot: each distinct text is
  // normalised once. Normalising the fields one by one and joining the
  // non-empty ones with a blank gives the same text as normalising them joined.
  const normalised = new Map<string, string>();
  const fold = (text: string) => {
    let folded = normalised.get(text);
    if (folded === undefined) {
      folded = normaliseSearchText(stripTags(text));
      normalised.set(text, folded);
    }
    return folded;
  };
  return songs.map((song) => {
    const haystack = [song.name, song.artist, song.album, song.charter, song.genre]
      .map(fold)
      .filter((part) => part !== '')
      .join(' ');
    return { song, haystack, characters: characterMask(haystack), instruments: instrumentSet(song.difficulties) };
  });
}
