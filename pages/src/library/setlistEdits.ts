import type { Setlist } from '../api';

/** Appends the ids a setlist does not hold yet, in the order given. */
export function addToSetlist(setlists: readonly Setlist[], setlistId: string, songIds: Iterable<string>): Setlist[] {
  return setlists.map((setlist) => {
    if (setlist.id !== setlistId) return setlist;
    const held = new Set(setlist.songIds);
    const added: string[] = [];
    for (const id of songIds) {
      if (held.has(id)) continue;
      held.add(id);
      added.push(id);
    }
    return added.length > 0 ? { ...setlist, songIds: [...setlist.songIds, ...added] } : setlist;
  });
}

export function removeFromSetlists(setlists: readonly Setlist[], songIds: ReadonlySet<string>): Setlist[] {
  return setlists.map((setlist) =>
    setlist.songIds.some((id) => songIds.has(id))
      ? { ...setlist, songIds: setlist.songIds.filter((id) => !songIds.has(id)) }
      : setlist,
  );
}
