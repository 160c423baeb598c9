import type { Api, Song } from '../api';
import { failureText } from '../notices/notices';
import type { Notices } from '../notices/useNotices';
import { stripTags } from '../text/songText';
import { trashInOrder } from './trash';

interface Page {
  confirm: (title: string, message: string) => Promise<boolean>;
  currentSongs: () => readonly Song[];
  /** Takes songs off the page after the native side moved them to the trash. */
  dropSongs: (ids: ReadonlySet<string>) => void;
  clearChecks: () => void;
}

/** Moving songs to the trash, one from the detail panel or menu, or all checked ones. */
export function useSongDeletion(api: Api, notices: Notices, page: Page) {
  const { raise, fail } = notices;

  const deleteSong = async (song: Song) => {
    try {
      await api.deleteSong(song.path);
    } catch (error) {
      // The song, the setlists and the selection stay as they were.
      const name = stripTags(song.name) || 'the song';
      fail(
        failureText(`Could not move "${name}" to the trash`, error, 'It is still in the library; try again.'),
        () => void deleteSong(song),
      );
      return;
    }
    page.dropSongs(new Set([song.id]));
  };

  const confirmDeleteSong = async (song: Song) => {
    const name = stripTags(song.name) || 'this song';
    if (await page.confirm('Delete song', `Move "${name}" to the trash?`)) await deleteSong(song);
  };

  const deleteChecked = async (ids: readonly string[]) => {
    if (ids.length === 0) return;
    if (!(await page.confirm('Delete songs', `Move ${ids.length} song(s) to the trash?`))) return;
    const { removed, failed, firstError } = await trashInOrder(ids, page.currentSongs(), (path) => api.deleteSong(path));
    // Songs that could not be moved stay listed and in their setlists.
    page.dropSongs(removed);
    page.clearChecks();
    if (failed === 0) raise(`Moved ${removed.size} song(s) to trash`);
    else
      fail(
        failureText(
          `Moved ${removed.size} song(s) to trash; ${failed} could not be moved`,
          firstError,
          'Those stay in the library; check them and delete again to retry.',
        ),
      );
  };

  return { deleteSong, confirmDeleteSong, deleteChecked };
}
