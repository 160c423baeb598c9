import { useEffect, useLayoutEffect, useRef } from 'react';
import type { Song } from './api';
import { isField, stepSelection } from './keyboard';

/** What the window-wide keys act on, as of the latest render. */
export interface ShortcutTargets {
  shortcutsOpen: boolean;
  toggleShortcuts: () => void;
  inLibrary: boolean;
  /** The library's visible list, in its sorted order. */
  visible: readonly Song[];
  selectedSongId: string | null;
  select: (id: string | null) => void;
  checkedCount: number;
  uncheckAll: () => void;
  checkVisible: () => void;
  /** Starts or stops the detail panel's preview. */
  togglePreview: () => void;
  /** The checked songs, or else the selected one, each after its confirmation. */
  deleteSongs: () => void;
}

function handleKey(event: KeyboardEvent, t: ShortcutTargets): void {
  const fromField = isField(event.target);
  if (event.key === 'Escape') {
    // The shortcuts dialog closes itself.
    if (t.shortcutsOpen) return;
    if (fromField) event.target.blur();
    else if (t.checkedCount > 0) t.uncheckAll();
    return;
  }
  if (fromField) return;
  if (event.key === '/') {
    event.preventDefault();
    document.querySelector<HTMLElement>('.search')?.focus();
    return;
  }
  if (event.key === '?') {
    event.preventDefault();
    t.toggleShortcuts();
    return;
  }
  if (!t.inLibrary) return;
  if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'a') {
    if (t.visible.length === 0) return;
    event.preventDefault();
    t.checkVisible();
  } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    if (t.visible.length === 0) return;
    event.preventDefault();
    t.select(stepSelection(t.visible, t.selectedSongId, event.key === 'ArrowDown' ? 1 : -1));
  } else if (event.key === ' ' || event.key === 'p' || event.key === 'P') {
    if (t.selectedSongId === null) return;
    event.preventDefault();
    t.togglePreview();
  } else if (event.key === 'Delete') {
    t.deleteSongs();
  }
}

/** One window-wide key handler, reading the targets of the latest render. */
export function useShortcuts(enabled: boolean, targets: ShortcutTargets): void {
  const latest = useRef(targets);
  useLayoutEffect(() => {
    latest.current = targets;
  });
  useEffect(() => {
    if (!enabled) return undefined;
    const listener = (event: KeyboardEvent) => handleKey(event, latest.current);
    window.addEventListener('keydown', listener);
    return () => window.removeEventListener('keydown', listener);
  }, [enabled]);
}
