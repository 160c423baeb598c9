// Changes to the whole setlist list, as the page saves it.
import type { Setlist, Song } from '../api';
import { evaluate, readRules } from './rules';

export const replaceSetlist = (list: readonly Setlist[], setlist: Setlist): Setlist[] =>
  list.map((other) => (other.id === setlist.id ? setlist : other));

export const removeSetlist = (list: readonly Setlist[], id: string): Setlist[] => list.filter((setlist) => setlist.id !== id);

/** The renamed setlist, or null when the trimmed name is empty or unchanged. */
export function renamed(list: readonly Setlist[], id: string, text: string): Setlist | null {
  const name = text.trim();
  const setlist = list.find((other) => other.id === id);
  return setlist && name !== '' && name !== setlist.name ? { ...setlist, name } : null;
}

/** A dynamic setlist with its songs matched afresh, or null for a plain or unknown one. */
export function refreshed(list: readonly Setlist[], id: string, songs: readonly Song[]): Setlist | null {
  const setlist = list.find((other) => other.id === id);
  const rules = readRules(setlist?.rules);
  if (!setlist || !rules) return null;
  return { ...setlist, songIds: evaluate(songs, rules) };
}
