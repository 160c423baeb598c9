import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Api, ScanProgress, Setlist, Song } from './api';
import { ScanBar } from './components/ScanBar';
import { SettingsView } from './components/SettingsView';
import { ShortcutsDialog } from './components/ShortcutsDialog';
import { Sidebar } from './components/Sidebar';
import { SongContextMenu, type SongMenuTarget } from './detail/SongContextMenu';
import { SongDetailPanel } from './detail/SongDetail';
import { effectiveDownloadFolder, mergeFolders } from './folders';
import { checkAll, keepLibraryChecks } from './library/checks';
import { DuplicatesView } from './library/DuplicatesView';
import { LibraryView } from './library/LibraryView';
import { addToSetlist, removeFromSetlists } from './library/setlistEdits';
import { useLibraryModel } from './library/useLibraryModel';
import { initialLibraryViewState, onlyFilter, type FilterKey, type LibraryViewState } from './library/viewState';
import { loadInitialState } from './startup';
import { stripTags } from './text/songText';
import { useShortcuts } from './useShortcuts';
import { useTheme } from './useTheme';
import type { View } from './view';

const noticeMs = 3500;

export function App({ api }: { api: Api }) {
  const [theme, setTheme] = useTheme();
  const [loaded, setLoaded] = useState(false);
  const [songs, setSongs] = useState<Song[]>([]);
  const [libraryPaths, setLibraryPaths] = useState<string[]>([]);
  const [downloadPath, setDownloadPath] = useState('');
  const [previewVolume, setPreviewVolume] = useState(1);
  const [setlists, setSetlists] = useState<Setlist[]>([]);
  // Read by the browse views; kept current here because deletions change it.
  const [, setDownloadedMd5s] = useState<Set<string>>(new Set());
  const [view, setView] = useState<View>('library');
  const [selectedSongId, setSelectedSongId] = useState<string | null>(null);
  const [library, setLibrary] = useState<LibraryViewState>(initialLibraryViewState);
  const [scan, setScan] = useState<ScanProgress | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [songMenu, setSongMenu] = useState<SongMenuTarget | null>(null);
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const previewToggle = useRef<(() => void) | null>(null);
  // Progress only counts while a scan of ours runs, so a late event cannot bring the bar back.
  const scanning = useRef(false);

  // Multi-step flows (bulk deletion) read the latest lists, not those of the render that started them.
  const songsRef = useRef(songs);
  songsRef.current = songs;
  const setlistsRef = useRef(setlists);
  setlistsRef.current = setlists;

  useEffect(() => {
    let current = true;
    let stopListening = () => {};
    loadInitialState(api).then(
      (initial) => {
        if (!current) return;
        setLibraryPaths(initial.libraryPaths);
        setDownloadPath(initial.downloadPath);
        setPreviewVolume(initial.previewVolume);
        setSongs(initial.songs);
        setSetlists(initial.setlists);
        setDownloadedMd5s(initial.downloadedMd5s);
        setLoaded(true);
        stopListening = api.listen('scan-progress', (progress) => {
          if (scanning.current) setScan(progress);
        });
      },
      // The page stays on its loading text.
      (error: unknown) => console.error('Failed to load the library', error),
    );
    return () => {
      current = false;
      stopListening();
    };
  }, [api]);

  const songById = useMemo(() => new Map(songs.map((song) => [song.id, song])), [songs]);
  const selectedSong = selectedSongId === null ? null : (songById.get(selectedSongId) ?? null);
  const model = useLibraryModel(songs, library);

  useEffect(() => {
    const ids = new Set(songs.map((song) => song.id));
    setLibrary((state) => {
      const checked = keepLibraryChecks(state.checked, ids);
      return checked === state.checked ? state : { ...state, checked };
    });
  }, [songs]);

  const raiseNotice = useCallback((text: string) => {
    setNotice(text);
    // Earlier schedules stay: each clears the area when its time is up.
    setTimeout(() => setNotice(null), noticeMs);
  }, []);

  const confirm = async (title: string, message: string) => {
    try {
      return await api.confirm(title, message);
    } catch (error) {
      console.error('Failed to ask for confirmation', error);
      return false;
    }
  };

  const rescan = async () => {
    scanning.current = true;
    setScan({ done: 0, total: 0, current: '' });
    try {
      setSongs(await api.scanLibrary());
    } catch (error) {
      // The old list stays; nothing is shown.
      console.error('Scan failed', error);
    } finally {
      scanning.current = false;
      setScan(null);
    }
  };

  const saveLibraryPaths = async (paths: string[]) => {
    try {
      const settings = await api.setLibraryPaths(paths);
      setLibraryPaths(settings.libraryPaths);
      return true;
    } catch (error) {
      // The list stays as it was.
      console.error('Failed to save library folders', error);
      return false;
    }
  };

  const addFolders = async () => {
    let chosen: string[];
    try {
      chosen = await api.pickFolders('Add song library folder');
    } catch (error) {
      console.error('Failed to open the folder picker', error);
      return;
    }
    if (chosen.length === 0) return;
    if (await saveLibraryPaths(mergeFolders(libraryPaths, chosen))) await rescan();
  };

  const removeFolder = (path: string) => saveLibraryPaths(libraryPaths.filter((p) => p !== path));

  const changeDownloadFolder = (path: string) => {
    setDownloadPath(path);
    api.setDownloadPath(path).catch(() => console.error('Failed to save download folder'));
  };

  const changePreviewVolume = (percent: number) => {
    const volume = percent / 100;
    setPreviewVolume(volume);
    api.setPreviewVolume(volume).catch(() => console.error('Failed to save preview volume'));
  };

  const saveSetlists = async (next: Setlist[]) => {
    setlistsRef.current = next;
    setSetlists(next);
    try {
      await api.saveSetlists(next);
    } catch (error) {
      console.error('Failed to save setlists', error);
    }
  };

  const addSongToSetlist = (song: Song, setlistId: string) =>
    void saveSetlists(addToSetlist(setlistsRef.current, setlistId, [song.id]));

  const addCheckedToSetlist = (setlistId: string) => {
    const ids = [...library.checked];
    const name = setlistsRef.current.find((setlist) => setlist.id === setlistId)?.name ?? 'setlist';
    void saveSetlists(addToSetlist(setlistsRef.current, setlistId, ids));
    raiseNotice(`Added ${ids.length} song(s) to "${name}"`);
  };

  const reloadDownloadedMd5s = () =>
    api.getDownloadedMd5s().then(
      (md5s) => setDownloadedMd5s(new Set(md5s)),
      (error: unknown) => console.error('Failed to reload downloaded charts', error),
    );

  /** Takes songs off the page after the native side moved them to the trash. */
  const dropSongs = (ids: ReadonlySet<string>) => {
    setSongs((list) => list.filter((song) => !ids.has(song.id)));
    setSetlists((lists) => removeFromSetlists(lists, ids));
    setSelectedSongId((id) => (id !== null && ids.has(id) ? null : id));
    void reloadDownloadedMd5s();
  };

  const deleteSong = async (song: Song) => {
    try {
      await api.deleteSong(song.path);
    } catch (error) {
      // The song, the setlists and the selection stay as they were.
      console.error('Failed to delete song', error);
      return;
    }
    dropSongs(new Set([song.id]));
  };

  const confirmDeleteSong = async (song: Song) => {
    const name = stripTags(song.name) || 'this song';
    if (await confirm('Delete song', `Move "${name}" to the trash?`)) await deleteSong(song);
  };

  const deleteChecked = async () => {
    const ids = [...library.checked];
    if (ids.length === 0) return;
    if (!(await confirm('Delete songs', `Move ${ids.length} song(s) to the trash?`))) return;
    const byPath = new Map(songsRef.current.map((song) => [song.id, song.path]));
    const removed = new Set<string>();
    const trashedPaths = new Set<string>();
    let failed = 0;
    // One at a time, in checking order.
    for (const id of ids) {
      const path = byPath.get(id);
      // Gone already, or inside a package file that went to the trash a moment ago.
      if (path === undefined || trashedPaths.has(path)) {
        removed.add(id);
        continue;
      }
      try {
        await api.deleteSong(path);
        trashedPaths.add(path);
        removed.add(id);
      } catch (error) {
        console.error('Failed to delete song', path, error);
        failed += 1;
      }
    }
    // Songs that could not be moved stay listed and in their setlists.
    dropSongs(removed);
    setLibrary((state) => ({ ...state, checked: new Set() }));
    raiseNotice(
      failed === 0
        ? `Moved ${removed.size} song(s) to trash`
        : `Moved ${removed.size} song(s) to trash; ${failed} could not be moved`,
    );
  };

  const openSongFolder = (song: Song) => {
    api.openSongPath(song.path).catch((error: unknown) => console.error('Failed to open the folder', error));
  };

  const showLibraryWith = (key: FilterKey, value: string) => {
    setLibrary((state) => onlyFilter(state, key, value));
    setView('library');
  };

  const selectSong = useCallback((song: Song) => setSelectedSongId(song.id), []);
  const openSongMenu = useCallback((song: Song, x: number, y: number) => setSongMenu({ song, x, y }), []);
  const closeSongMenu = useCallback(() => setSongMenu(null), []);
  const closeShortcuts = useCallback(() => setShortcutsOpen(false), []);

  useShortcuts(loaded, {
    shortcutsOpen,
    toggleShortcuts: () => setShortcutsOpen((open) => !open),
    inLibrary: view === 'library',
    visible: model.visible,
    selectedSongId: selectedSong?.id ?? null,
    select: setSelectedSongId,
    checkedCount: library.checked.size,
    uncheckAll: () => setLibrary((state) => ({ ...state, checked: new Set() })),
    checkVisible: () => setLibrary((state) => ({ ...state, checked: checkAll(state.checked, model.visible) })),
    // Read when the key comes: the panel hands over its toggle after rendering.
    togglePreview: () => previewToggle.current?.(),
    deleteSongs: () => {
      if (library.checked.size > 0) void deleteChecked();
      else if (selectedSong !== null) void confirmDeleteSong(selectedSong);
    },
  });

  if (!loaded) return <div className="loading">Loading library...</div>;

  const detailColumn = view !== 'settings';
  const hasFolders = libraryPaths.length > 0;
  return (
    <div className={detailColumn ? 'app' : 'app two-columns'}>
      <Sidebar
        view={view}
        onNavigate={setView}
        songCount={songs.length}
        setlists={setlists}
        scanning={scan !== null}
        canRescan={hasFolders}
        onRescan={() => void rescan()}
      />
      <main className="content">
        {view === 'library' && (
          <LibraryView
            state={library}
            onChange={setLibrary}
            model={model}
            songCount={songs.length}
            hasFolders={hasFolders}
            onAddFolders={() => void addFolders()}
            setlists={setlists}
            selectedSongId={selectedSongId}
            onSelect={selectSong}
            onContextMenu={openSongMenu}
            onAddCheckedToSetlist={addCheckedToSetlist}
            onDeleteChecked={() => void deleteChecked()}
          />
        )}
        {view === 'duplicates' && (
          <DuplicatesView
            songs={songs}
            selectedSongId={selectedSongId}
            onSelect={selectSong}
            onContextMenu={openSongMenu}
          />
        )}
        {view === 'settings' && (
          <SettingsView
            theme={theme}
            onThemeChange={setTheme}
            previewVolume={previewVolume}
            onPreviewVolumeChange={changePreviewVolume}
            libraryPaths={libraryPaths}
            onAddFolders={() => void addFolders()}
            onRemoveFolder={(path) => void removeFolder(path)}
            downloadFolder={effectiveDownloadFolder(downloadPath, libraryPaths)}
            onDownloadFolderChange={changeDownloadFolder}
            songCount={songs.length}
            scanning={scan !== null}
            onRescan={() => void rescan()}
          />
        )}
      </main>
      {detailColumn && (
        <aside className="detail">
          <SongDetailPanel
            api={api}
            song={selectedSong}
            setlists={setlists}
            previewVolume={previewVolume}
            previewToggle={previewToggle}
            onOpenFolder={openSongFolder}
            onAddToSetlist={addSongToSetlist}
            onDelete={(song) => void deleteSong(song)}
            onShowCharter={(charter) => showLibraryWith('charter', charter)}
            onShowSource={(icon) => showLibraryWith('icon', icon)}
          />
        </aside>
      )}
      {scan && <ScanBar scan={scan} />}
      {songMenu && (
        <SongContextMenu
          target={songMenu}
          setlists={setlists}
          onClose={closeSongMenu}
          onOpenFolder={openSongFolder}
          onAddToSetlist={addSongToSetlist}
          onDelete={(song) => void confirmDeleteSong(song)}
        />
      )}
      {shortcutsOpen && <ShortcutsDialog onClose={closeShortcuts} />}
      {notice !== null && (
        <div className="notice" role="status">
          {notice}
        </div>
      )}
    </div>
  );
}
