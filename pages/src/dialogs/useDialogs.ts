import { useMemo, useReducer } from 'react';
import type { Setlist } from '../api';
import type { SongMenuTarget } from '../detail/SongContextMenu';
import type { SetlistMenuTarget } from '../setlists/SetlistMenu';
import { dialogsReducer, noDialogs } from './dialogs';

/** The page's menus and dialogs, with stable callbacks so memoised views keep theirs. */
export function useDialogs() {
  const [state, dispatch] = useReducer(dialogsReducer, noDialogs);
  const actions = useMemo(
    () => ({
      openSongMenu: (target: SongMenuTarget) => dispatch({ type: 'songMenu', target }),
      closeSongMenu: () => dispatch({ type: 'songMenu', target: null }),
      openSetlistMenu: (target: SetlistMenuTarget) => dispatch({ type: 'setlistMenu', target }),
      closeSetlistMenu: () => dispatch({ type: 'setlistMenu', target: null }),
      startRename: (id: string) => dispatch({ type: 'rename', id }),
      endRename: () => dispatch({ type: 'rename', id: null }),
      openAddSetlist: () => dispatch({ type: 'addSetlist', open: true }),
      closeAddSetlist: () => dispatch({ type: 'addSetlist', open: false }),
      setImporting: (busy: boolean) => dispatch({ type: 'importing', busy }),
      setImportError: (text: string | null) => dispatch({ type: 'importError', text }),
      openDynamic: () => dispatch({ type: 'dynamic', open: true }),
      closeDynamic: () => dispatch({ type: 'dynamic', open: false }),
      openExport: (setlist: Setlist) => dispatch({ type: 'export', setlist }),
      closeExport: () => dispatch({ type: 'export', setlist: null }),
      toggleShortcuts: () => dispatch({ type: 'toggleShortcuts' }),
      closeShortcuts: () => dispatch({ type: 'closeShortcuts' }),
    }),
    [],
  );
  return { ...state, ...actions };
}
