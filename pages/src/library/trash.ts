import type { Song } from '../api';

export interface TrashOutcome {
  /** Ids off the page now: moved, gone already, or inside a package that was moved. */
  removed: Set<string>;
  failed: number;
  firstError: unknown;
}

/**
 * Moves the songs to the trash one at a time, in checking order. A package file
 * holding several checked songs is moved once; songs that could not be moved
 * stay.
 */
export async function trashInOrder(
  ids: readonly string[],
  songs: readonly Song[],
  moveToTrash: (path: string) => Promise<unknown>,
): Promise<TrashOutcome> {
  const byPath = new Map(songs.map((song) => [song.id, song.path]));
  const removed = new Set<string>();
  const trashedPaths = new Set<string>();
  let failed = 0;
  let firstError: unknown = null;
  for (const id of ids) {
    const path = byPath.get(id);
    if (path === undefined || trashedPaths.has(path)) {
      removed.add(id);
      continue;
    }
    try {
      await moveToTrash(path);
      trashedPaths.add(path);
      removed.add(id);
    } catch (error) {
      if (failed === 0) firstError = error;
      failed += 1;
    }
  }
  return { removed, failed, firstError };
}
