import type { Api, Setlist, Song } from '../api';
import { failureText } from '../notices/notices';
import type { Notices } from '../notices/useNotices';
import type { useDialogs } from '../dialogs/useDialogs';
import { exportDialogArgs, importFilters, type ExportFormatInfo } from './formats';
import { refreshed, removeSetlist, renamed, replaceSetlist } from './listEdits';
import { evaluate, type Rules } from './rules';
import type { useSetlists } from './useSetlists';
import { newUuid } from './uuid';

interface Page {
  store: ReturnType<typeof useSetlists>;
  dialogs: ReturnType<typeof useDialogs>;
  currentSongs: () => readonly Song[];
  confirm: (title: string, message: string) => Promise<boolean>;
  openSetlist: (id: string) => void;
  /** After the open setlist was deleted. */
  showLibrary: () => void;
  /** Where imported songs go, or null without a library folder. */
  importFolder: string | null;
  reloadSongs: () => Promise<void>;
  rescan: () => Promise<void>;
}

/** What the user does with setlists: create, rename, refresh, delete, export and import. */
export function useSetlistActions(api: Api, notices: Notices, page: Page) {
  const { raise, fail } = notices;
  const { store, dialogs } = page;
  const save = (next: Setlist[]) => store.save(next);

  const create = async (name: string, songIds: string[], rules?: Rules) => {
    const setlist: Setlist = { id: newUuid(), name, songIds, ...(rules ? { rules } : {}) };
    // A failed save stays on the current view.
    if (await save([...store.current(), setlist])) page.openSetlist(setlist.id);
  };

  const createDynamic = (name: string, rules: Rules) => {
    dialogs.closeDynamic();
    void create(name, evaluate(page.currentSongs(), rules), rules);
  };

  const update = (setlist: Setlist) => void save(replaceSetlist(store.current(), setlist));

  const refresh = (id: string) => {
    const setlist = refreshed(store.current(), id, page.currentSongs());
    if (!setlist) return;
    update(setlist);
    raise(`Refreshed "${setlist.name}" (${setlist.songIds.length} songs)`);
  };

  const rename = (id: string, text: string) => {
    dialogs.endRename();
    const setlist = renamed(store.current(), id, text);
    if (setlist) update(setlist);
  };

  const remove = (id: string) => {
    void save(removeSetlist(store.current(), id));
    page.showLibrary();
  };

  const confirmRemove = async (setlist: Setlist) => {
    if (await page.confirm('Delete setlist', `Delete the setlist "${setlist.name}"?`)) remove(setlist.id);
  };

  const exportTo = async (setlist: Setlist, format: ExportFormatInfo) => {
    dialogs.closeExport();
    const { defaultName, filters } = exportDialogArgs(setlist.name, format);
    let dest: string | null;
    try {
      dest = await api.saveFile('Export setlist', filters, defaultName);
    } catch (error) {
      fail(failureText('Could not open the save dialog', error, 'Try again.'), () => void exportTo(setlist, format));
      return;
    }
    if (dest === null) return;
    try {
      await api.exportSetlist(setlist.id, dest, format.value);
      raise(`Exported "${setlist.name}"`);
    } catch (error) {
      fail(failureText('Export failed', error, 'Choose another place and try again.'), () => void exportTo(setlist, format));
    }
  };

  const importFile = async () => {
    dialogs.setImportError(null);
    const dest = page.importFolder;
    if (dest === null) {
      dialogs.setImportError('Add a library folder first so imported songs have somewhere to go.');
      return;
    }
    let src: string | null;
    try {
      src = await api.openFile('Import setlist', importFilters);
    } catch (error) {
      dialogs.setImportError(failureText('Could not open the file dialog', error, 'Try again.'));
      return;
    }
    if (src === null) return;
    dialogs.setImporting(true);
    try {
      const { setlist, missing } = await api.importSetlist(src, dest);
      // The import command stored it already.
      store.takeStored((list) => [...list, setlist]);
      await page.reloadSongs().catch((error: unknown) =>
        fail(failureText('The imported songs could not be listed', error, 'Rescan the library to see them.'), () => void page.rescan()),
      );
      dialogs.closeAddSetlist();
      page.openSetlist(setlist.id);
      raise(missing > 0 ? `Imported "${setlist.name}" (${missing} song(s) could not be added)` : `Imported "${setlist.name}"`);
    } catch (error) {
      dialogs.setImportError((error as Error).message);
    } finally {
      dialogs.setImporting(false);
    }
  };

  return { create, createDynamic, update, refresh, rename, remove, confirmRemove, exportTo, importFile };
}
