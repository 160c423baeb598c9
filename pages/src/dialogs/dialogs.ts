import type { Setlist } from '../api';
import type { SongMenuTarget } from '../detail/SongContextMenu';
import type { SetlistMenuTarget } from '../setlists/SetlistMenu';

/** The menus, dialogs and inline editors the page may show over its views. */
export interface Dialogs {
  songMenu: SongMenuTarget | null;
  setlistMenu: SetlistMenuTarget | null;
  renamingSetlistId: string | null;
  addSetlist: boolean;
  importing: boolean;
  importError: string | null;
  dynamic: boolean;
  exporting: Setlist | null;
  shortcuts: boolean;
}

export const noDialogs: Dialogs = {
  songMenu: null,
  setlistMenu: null,
  renamingSetlistId: null,
  addSetlist: false,
  importing: false,
  importError: null,
  dynamic: false,
  exporting: null,
  shortcuts: false,
};

export type DialogAction =
  | { type: 'songMenu'; target: SongMenuTarget | null }
  | { type: 'setlistMenu'; target: SetlistMenuTarget | null }
  | { type: 'rename'; id: string | null }
  /** Opens "Add a setlist" afresh, without the error of an earlier import. */
  | { type: 'addSetlist'; open: boolean }
  | { type: 'importing'; busy: boolean }
  | { type: 'importError'; text: string | null }
  /** The dynamic dialog replaces "Add a setlist". */
  | { type: 'dynamic'; open: boolean }
  | { type: 'export'; setlist: Setlist | null }
  | { type: 'toggleShortcuts' }
  | { type: 'closeShortcuts' };

export function dialogsReducer(state: Dialogs, action: DialogAction): Dialogs {
  switch (action.type) {
    case 'songMenu':
      return { ...state, songMenu: action.target };
    case 'setlistMenu':
      return { ...state, setlistMenu: action.target };
    case 'rename':
      return { ...state, renamingSetlistId: action.id };
    case 'addSetlist':
      return { ...state, addSetlist: action.open, ...(action.open ? { importError: null } : {}) };
    case 'importing':
      return { ...state, importing: action.busy };
    case 'importError':
      return { ...state, importError: action.text };
    case 'dynamic':
      return { ...state, dynamic: action.open, ...(action.open ? { addSetlist: false } : {}) };
    case 'export':
      return { ...state, exporting: action.setlist };
    case 'toggleShortcuts':
      return { ...state, shortcuts: !state.shortcuts };
    case 'closeShortcuts':
      return { ...state, shortcuts: false };
  }
}
