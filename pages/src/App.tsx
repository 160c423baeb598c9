import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Api, ScanProgress, Setlist, Song } from './api';
import type { ChorusChart, RhythmVerseChart } from './api';
import { ChorusChartDetail, RhythmVerseChartDetail } from './browse/ChartDetails';
import { ChorusView } from './browse/ChorusView';
import { RhythmVerseView } from './browse/RhythmVerseView';
import { isCatalogSource, type BrowseSource } from './browse/SourceSelector';
import { CatalogView } from './catalog/CatalogView';
import { createIconCache } from './catalog/iconCache';
import { DownloadsPanel } from './downloads/DownloadsPanel';
import { chorusDownload, packDownload, rhythmVerseDownload, type PageEffects } from './downloads/runs';
import { useDownloadQueue } from './downloads/useDownloadQueue';
import { DynamicSetlistDialog } from './setlists/DynamicSetlistDialog';
import { exportDialogArgs, importFilters, type ExportFormatInfo } from './setlists/formats';
import { readRules, evaluate, type Rules } from './setlists/rules';
import { AddSetlistDialog, ExportDialog } from './setlists/SetlistDialogs';
import { SetlistMenu, type SetlistMenuTarget } from './setlists/SetlistMenu';
import { SetlistView } from './setlists/SetlistView';
import { newUuid } from './setlists/uuid';
import { ScanBar } from './components/ScanBar';
import { SettingsView } from './components/SettingsView';
import { StateNotices } from './components/StateNotices';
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
  const [downloadedMd5s, setDownloadedMd5s] = useState<ReadonlySet<string>>(new Set());
  // RhythmVerse files downloaded in this run only.
  const [downloadedFileIds, setDownloadedFileIds] = useState<ReadonlySet<string>>(new Set());
  const [view, setView] = useState<View>('library');
  const [openSetlistId, setOpenSetlistId] = useState<string | null>(null);
  const [setlistMenu, setSetlistMenu] = useState<SetlistMenuTarget | null>(null);
  const [renamingSetlistId, setRenamingSetlistId] = useState<string | null>(null);
  const [addSetlistOpen, setAddSetlistOpen] = useState(false);
  const [dynamicOpen, setDynamicOpen] = useState(false);
  const [exporting, setExporting] = useState<Setlist | null>(null);
  const [importing, setImporting] = useState(false);
  const [importError, setImportError] = useState<string | null>(null);
  const queue = useDownloadQueue(api);
  const [browseSource, setBrowseSource] = useState<BrowseSource>('chorus');
  const [selectedChorusChart, setSelectedChorusChart] = useState<ChorusChart | null>(null);
  const [selectedRhythmVerseChart, setSelectedRhythmVerseChart] = useState<RhythmVerseChart | null>(null);
  const [noVideo, setNoVideo] = useState(false);
  const icons = useMemo(() => createIconCache(api), [api]);
  const [selectedSongId, setSelectedSongId] = useState<string | null>(null);
  const [library, setLibrary] = useState<LibraryViewState>(initialLibraryViewState);
  const [scan, setScan] = useState<ScanProgress | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [stateNotices, setStateNotices] = useState<string[]>([]);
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
        api.takeStateNotices().then(
          (texts) => current && setStateNotices(texts),
          (error: unknown) => console.error('Failed to ask for state file notices', error),
        );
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

  /** Saves the whole list; true when the native side stored it. */
  const saveSetlists = async (next: Setlist[]) => {
    setlistsRef.current = next;
    setSetlists(next);
    try {
      await api.saveSetlists(next);
      return true;
    } catch (error) {
      console.error('Failed to save setlists', error);
      return false;
    }
  };

  const openSetlist = (id: string) => {
    setOpenSetlistId(id);
    setView('setlist');
  };

  const createSetlist = async (name: string, songIds: string[], rules?: Rules) => {
    const setlist: Setlist = { id: newUuid(), name, songIds, ...(rules ? { rules } : {}) };
    // A failed save stays on the current view.
    if (await saveSetlists([...setlistsRef.current, setlist])) openSetlist(setlist.id);
  };

  const createDynamic = (name: string, rules: Rules) => {
    setDynamicOpen(false);
    void createSetlist(name, evaluate(songsRef.current, rules), rules);
  };

  const updateSetlist = (setlist: Setlist) =>
    void saveSetlists(setlistsRef.current.map((other) => (other.id === setlist.id ? setlist : other)));

  const refreshSetlist = (id: string) => {
    const setlist = setlistsRef.current.find((other) => other.id === id);
    const rules = readRules(setlist?.rules);
    if (!setlist || !rules) return;
    const songIds = evaluate(songsRef.current, rules);
    updateSetlist({ ...setlist, songIds });
    raiseNotice(`Refreshed "${setlist.name}" (${songIds.length} songs)`);
  };

  const renameSetlist = (id: string, text: string) => {
    setRenamingSetlistId(null);
    const name = text.trim();
    const setlist = setlistsRef.current.find((other) => other.id === id);
    if (setlist && name !== '' && name !== setlist.name) updateSetlist({ ...setlist, name });
  };

  const deleteSetlist = (id: string) => {
    void saveSetlists(setlistsRef.current.filter((setlist) => setlist.id !== id));
    setView('library');
  };

  const confirmDeleteSetlist = async (setlist: Setlist) => {
    if (await confirm('Delete setlist', `Delete the setlist "${setlist.name}"?`)) deleteSetlist(setlist.id);
  };

  const exportSetlist = async (setlist: Setlist, format: ExportFormatInfo) => {
    setExporting(null);
    const { defaultName, filters } = exportDialogArgs(setlist.name, format);
    let dest: string | null;
    try {
      dest = await api.saveFile('Export setlist', filters, defaultName);
    } catch (error) {
      console.error('Failed to open the save dialog', error);
      return;
    }
    if (dest === null) return;
    try {
      await api.exportSetlist(setlist.id, dest, format.value);
      raiseNotice(`Exported "${setlist.name}"`);
    } catch (error) {
      raiseNotice(`Export failed: ${(error as Error).message}`);
    }
  };

  const reloadSongs = async () => setSongs(await api.getCachedSongs());

  const importSetlist = async () => {
    setImportError(null);
    const dest = effectiveDownloadFolder(downloadPath, libraryPaths);
    if (dest === null) {
      setImportError('Add a library folder first so imported songs have somewhere to go.');
      return;
    }
    let src: string | null;
    try {
      src = await api.openFile('Import setlist', importFilters);
    } catch (error) {
      console.error('Failed to open the file dialog', error);
      return;
    }
    if (src === null) return;
    setImporting(true);
    try {
      const { setlist, missing } = await api.importSetlist(src, dest);
      // The import command stored it already.
      const next = [...setlistsRef.current, setlist];
      setlistsRef.current = next;
      setSetlists(next);
      await reloadSongs().catch((error: unknown) => console.error('Failed to reload the library', error));
      setAddSetlistOpen(false);
      openSetlist(setlist.id);
      raiseNotice(
        missing > 0 ? `Imported "${setlist.name}" (${missing} song(s) could not be added)` : `Imported "${setlist.name}"`,
      );
    } catch (error) {
      setImportError((error as Error).message);
    } finally {
      setImporting(false);
    }
  };

  const pageEffects: PageEffects = {
    updateSongs: setSongs,
    addDownloadedMd5: (md5) => setDownloadedMd5s((set) => new Set(set).add(md5)),
    addDownloadedFileId: (fileId) => setDownloadedFileIds((set) => new Set(set).add(fileId)),
    reloadSongs,
    notice: raiseNotice,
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
  const closeSetlistMenu = useCallback(() => setSetlistMenu(null), []);
  const closeAddSetlist = useCallback(() => setAddSetlistOpen(false), []);
  const closeDynamic = useCallback(() => setDynamicOpen(false), []);
  const closeExport = useCallback(() => setExporting(null), []);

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

  const catalogShown = view === 'browse' && isCatalogSource(browseSource);
  const detailColumn = view !== 'settings' && !catalogShown;
  const hasFolders = libraryPaths.length > 0;
  const downloadFolder = effectiveDownloadFolder(downloadPath, libraryPaths);
  // With no library folder nothing is enqueued.
  const whenFolder = (start: (dest: string) => void) => {
    if (downloadFolder !== null) start(downloadFolder);
  };
  const downloadChorus = (chart: ChorusChart) =>
    whenFolder((dest) => queue.enqueue(chorusDownload(api, pageEffects, chart, dest, noVideo)));
  const downloadRhythmVerse = (chart: RhythmVerseChart) =>
    whenFolder((dest) => queue.enqueue(rhythmVerseDownload(api, pageEffects, chart, dest)));
  const openChartPage = (chart: RhythmVerseChart) => {
    if (chart.openUrl) api.openUrl(chart.openUrl).catch((error: unknown) => console.error('Failed to open the page', error));
  };
  const browseContext = {
    api,
    source: browseSource,
    onSourceChange: setBrowseSource,
    libraryPaths,
    downloadFolder,
    onDownloadFolderChange: changeDownloadFolder,
  };
  const chartDetail =
    view === 'browse' && browseSource === 'chorus' && selectedChorusChart ? (
      <ChorusChartDetail
        key={selectedChorusChart.md5}
        api={api}
        chart={selectedChorusChart}
        state={queue.chorus.get(selectedChorusChart.md5)}
        inLibrary={downloadedMd5s.has(selectedChorusChart.md5)}
        hasFolders={hasFolders}
        previewVolume={previewVolume}
        onDownload={downloadChorus}
      />
    ) : view === 'browse' && browseSource === 'rhythmverse' && selectedRhythmVerseChart ? (
      <RhythmVerseChartDetail
        key={selectedRhythmVerseChart.fileId}
        api={api}
        chart={selectedRhythmVerseChart}
        state={queue.rhythmverse.get(selectedRhythmVerseChart.fileId)}
        inLibrary={downloadedFileIds.has(selectedRhythmVerseChart.fileId)}
        hasFolders={hasFolders}
        previewVolume={previewVolume}
        onDownload={downloadRhythmVerse}
        onOpenPage={openChartPage}
      />
    ) : null;
  const shownSetlist = view === 'setlist' ? setlists.find((setlist) => setlist.id === openSetlistId) : undefined;
  return (
    <div className={detailColumn ? 'app' : 'app two-columns'}>
      <Sidebar
        view={view}
        onNavigate={setView}
        songCount={songs.length}
        setlists={setlists}
        openSetlistId={openSetlistId}
        onOpenSetlist={openSetlist}
        onSetlistMenu={(setlist, x, y) => setSetlistMenu({ setlist, x, y })}
        onAddSetlist={() => {
          setImportError(null);
          setAddSetlistOpen(true);
        }}
        renamingId={renamingSetlistId}
        onRename={renameSetlist}
        onCancelRename={() => setRenamingSetlistId(null)}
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
        {view === 'browse' && browseSource === 'chorus' && (
          <ChorusView
            key="chorus"
            {...browseContext}
            states={queue.chorus}
            downloadedMd5s={downloadedMd5s}
            noVideo={noVideo}
            onNoVideoChange={setNoVideo}
            selected={selectedChorusChart}
            onSelect={setSelectedChorusChart}
            onDownload={downloadChorus}
          />
        )}
        {view === 'browse' && browseSource === 'rhythmverse' && (
          <RhythmVerseView
            key="rhythmverse"
            {...browseContext}
            states={queue.rhythmverse}
            downloadedFileIds={downloadedFileIds}
            selected={selectedRhythmVerseChart}
            onSelect={setSelectedRhythmVerseChart}
            onDownload={downloadRhythmVerse}
            onOpenPage={openChartPage}
          />
        )}
        {catalogShown && isCatalogSource(browseSource) && (
          <CatalogView
            key="catalog"
            api={api}
            source={browseSource}
            onSourceChange={setBrowseSource}
            icons={icons}
            states={queue.catalog}
            libraryPaths={libraryPaths}
            downloadFolder={downloadFolder}
            onDownloadFolderChange={changeDownloadFolder}
            onDownload={(pack) => whenFolder((dest) => queue.enqueue(packDownload(api, pageEffects, pack, dest)))}
          />
        )}
        {shownSetlist && (
          <SetlistView
            key={shownSetlist.id}
            setlist={shownSetlist}
            songById={songById}
            selectedSongId={selectedSongId}
            onSelect={selectSong}
            onContextMenu={openSongMenu}
            onUpdate={updateSetlist}
            onRefresh={refreshSetlist}
            onExport={setExporting}
            onDelete={deleteSetlist}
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
            downloadFolder={downloadFolder}
            onDownloadFolderChange={changeDownloadFolder}
            songCount={songs.length}
            scanning={scan !== null}
            onRescan={() => void rescan()}
          />
        )}
      </main>
      {detailColumn && (
        <aside className="detail">
          {chartDetail ?? (<SongDetailPanel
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
          />)}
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
      {setlistMenu && (
        <SetlistMenu
          target={setlistMenu}
          onClose={closeSetlistMenu}
          onRename={(setlist) => setRenamingSetlistId(setlist.id)}
          onExport={setExporting}
          onDelete={(setlist) => void confirmDeleteSetlist(setlist)}
        />
      )}
      {addSetlistOpen && (
        <AddSetlistDialog
          importing={importing}
          importError={importError}
          onCreate={(name) => {
            setAddSetlistOpen(false);
            void createSetlist(name, []);
          }}
          onDynamic={() => {
            setAddSetlistOpen(false);
            setDynamicOpen(true);
          }}
          onImport={() => void importSetlist()}
          onClose={closeAddSetlist}
        />
      )}
      {dynamicOpen && <DynamicSetlistDialog songs={songs} onCreate={createDynamic} onClose={closeDynamic} />}
      {exporting && (
        <ExportDialog
          setlist={exporting}
          onChoose={(format) => void exportSetlist(exporting, format)}
          onClose={closeExport}
        />
      )}
      <DownloadsPanel items={queue.items} onClearFinished={queue.clearFinished} />
      {shortcutsOpen && <ShortcutsDialog onClose={closeShortcuts} />}
      <StateNotices
        texts={stateNotices}
        onDismiss={(text) => setStateNotices((texts) => texts.filter((t) => t !== text))}
      />
      {notice !== null && (
        <div className="notice" role="status">
          {notice}
        </div>
      )}
    </div>
  );
}
