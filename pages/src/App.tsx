import { useCallback, useMemo, useRef, useState } from 'react';
import type { Api, Song } from './api';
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
import { AddSetlistDialog, ExportDialog } from './setlists/SetlistDialogs';
import { SetlistMenu } from './setlists/SetlistMenu';
import { SetlistView } from './setlists/SetlistView';
import { ScanBar } from './components/ScanBar';
import { SettingsView } from './components/SettingsView';
import { StateNotices } from './components/StateNotices';
import { ShortcutsDialog } from './components/ShortcutsDialog';
import { Sidebar } from './components/Sidebar';
import { SongContextMenu } from './detail/SongContextMenu';
import { SongDetailPanel } from './detail/SongDetail';
import { effectiveDownloadFolder, mergeFolders } from './folders';
import { checkAll, keepLibraryChecks } from './library/checks';
import { DuplicatesView } from './library/DuplicatesView';
import { LibraryView } from './library/LibraryView';
import { addToSetlist, removeFromSetlists } from './library/setlistEdits';
import { useLibraryModel } from './library/useLibraryModel';
import { initialLibraryViewState, onlyFilter, type FilterKey, type LibraryViewState } from './library/viewState';
import type { InitialState } from './startup';
import { useStartup } from './useStartup';
import { LoadingScreen } from './components/LoadingScreen';
import { useShortcuts } from './useShortcuts';
import { useTheme } from './useTheme';
import { failureText } from './notices/notices';
import { useNotices } from './notices/useNotices';
import { useDialogs } from './dialogs/useDialogs';
import { useSettings } from './settings/useSettings';
import { useSetlists } from './setlists/useSetlists';
import { useLibrarySongs } from './library/useLibrarySongs';
import { useSongDeletion } from './library/useSongDeletion';
import { useSetlistActions } from './setlists/useSetlistActions';
import type { View } from './view';

export function App({ api }: { api: Api }) {
  const [theme, setTheme] = useTheme();
  const notices = useNotices();
  const { raise: raiseNotice, fail } = notices;
  const settings = useSettings(api, notices);
  const { libraryPaths, downloadPath, previewVolume } = settings;
  const librarySongs = useLibrarySongs(api, notices);
  const { songs, setSongs, scan, rescan, reloadSongs } = librarySongs;
  const setlistStore = useSetlists(api, notices);
  const { setlists, save: saveSetlists } = setlistStore;
  const [downloadedMd5s, setDownloadedMd5s] = useState<ReadonlySet<string>>(new Set());
  // RhythmVerse files downloaded in this run only.
  const [downloadedFileIds, setDownloadedFileIds] = useState<ReadonlySet<string>>(new Set());
  const [view, setView] = useState<View>('library');
  const [openSetlistId, setOpenSetlistId] = useState<string | null>(null);
  const dialogs = useDialogs();
  const queue = useDownloadQueue(api);
  const [browseSource, setBrowseSource] = useState<BrowseSource>('chorus');
  const [selectedChorusChart, setSelectedChorusChart] = useState<ChorusChart | null>(null);
  const [selectedRhythmVerseChart, setSelectedRhythmVerseChart] = useState<RhythmVerseChart | null>(null);
  const [noVideo, setNoVideo] = useState(false);
  const icons = useMemo(() => createIconCache(api), [api]);
  const [selectedSongId, setSelectedSongId] = useState<string | null>(null);
  const [library, setLibrary] = useState<LibraryViewState>(initialLibraryViewState);
  const previewToggle = useRef<(() => void) | null>(null);
  const { load: loadSettings } = settings;
  const { takeStored: takeStoredSetlists } = setlistStore;

  const applyInitial = useCallback(
    (initial: InitialState) => {
      loadSettings(initial);
      setSongs(initial.songs);
      takeStoredSetlists(() => initial.setlists);
      setDownloadedMd5s(initial.downloadedMd5s);
    },
    [loadSettings, setSongs, takeStoredSetlists],
  );
  const startup = useStartup(api, applyInitial);
  const loaded = startup.loaded;

  const songById = useMemo(() => new Map(songs.map((song) => [song.id, song])), [songs]);
  const selectedSong = selectedSongId === null ? null : (songById.get(selectedSongId) ?? null);
  const model = useLibraryModel(songs, library);

  // Checks of songs that left the list go with them, in the render that shows the new list.
  const [checksFor, setChecksFor] = useState(songs);
  if (checksFor !== songs) {
    setChecksFor(songs);
    const ids = new Set(songs.map((song) => song.id));
    setLibrary((state) => {
      const checked = keepLibraryChecks(state.checked, ids);
      return checked === state.checked ? state : { ...state, checked };
    });
  }

  const openInBrowser = (url: string) => {
    api.openUrl(url).catch((error: unknown) =>
      fail(failureText('Could not open the link in your browser', error, 'Try again.'), () => openInBrowser(url)),
    );
  };

  const confirm = async (title: string, message: string) => {
    try {
      return await api.confirm(title, message);
    } catch (error) {
      fail(failureText('Could not ask for confirmation', error, 'Nothing was changed; try again.'));
      return false;
    }
  };

  const addFolders = async () => {
    let chosen: string[];
    try {
      chosen = await api.pickFolders('Add song library folder');
    } catch (error) {
      fail(failureText('Could not open the folder picker', error, 'Try again.'), () => void addFolders());
      return;
    }
    if (chosen.length === 0) return;
    const rescanAfter = () => void rescan();
    if (await settings.saveLibraryPaths(mergeFolders(libraryPaths, chosen), rescanAfter)) await rescan();
  };

  const removeFolder = (path: string) => settings.saveLibraryPaths(libraryPaths.filter((p) => p !== path));
  const changeDownloadFolder = settings.changeDownloadFolder;
  const changePreviewVolume = (percent: number) => settings.changePreviewVolume(percent / 100);

  const openSetlist = (id: string) => {
    setOpenSetlistId(id);
    setView('setlist');
  };

  const setlistActions = useSetlistActions(api, notices, {
    store: setlistStore,
    dialogs,
    currentSongs: librarySongs.current,
    confirm,
    openSetlist,
    showLibrary: () => setView('library'),
    importFolder: effectiveDownloadFolder(downloadPath, libraryPaths),
    reloadSongs,
    rescan,
  });

  const pageEffects: PageEffects = {
    updateSongs: setSongs,
    addDownloadedMd5: (md5) => setDownloadedMd5s((set) => new Set(set).add(md5)),
    addDownloadedFileId: (fileId) => setDownloadedFileIds((set) => new Set(set).add(fileId)),
    reloadSongs,
    notice: raiseNotice,
    openInBrowser,
  };

  const addSongToSetlist = (song: Song, setlistId: string) =>
    void saveSetlists(addToSetlist(setlistStore.current(), setlistId, [song.id]));

  const addCheckedToSetlist = (setlistId: string) => {
    const ids = [...library.checked];
    const name = setlistStore.current().find((setlist) => setlist.id === setlistId)?.name ?? 'setlist';
    void saveSetlists(addToSetlist(setlistStore.current(), setlistId, ids));
    raiseNotice(`Added ${ids.length} song(s) to "${name}"`);
  };

  const reloadDownloadedMd5s = () =>
    api.getDownloadedMd5s().then(
      (md5s) => setDownloadedMd5s(new Set(md5s)),
      (error: unknown) =>
        fail(failureText('Could not check which charts are in the library', error, 'Try again.'), () => void reloadDownloadedMd5s()),
    );

  /** Takes songs off the page after the native side moved them to the trash. */
  const dropSongs = (ids: ReadonlySet<string>) => {
    setSongs((list) => list.filter((song) => !ids.has(song.id)));
    takeStoredSetlists((lists) => removeFromSetlists(lists, ids));
    setSelectedSongId((id) => (id !== null && ids.has(id) ? null : id));
    void reloadDownloadedMd5s();
  };

  const { deleteSong, confirmDeleteSong, deleteChecked: deleteSongs } = useSongDeletion(api, notices, {
    confirm,
    currentSongs: librarySongs.current,
    dropSongs,
    clearChecks: () => setLibrary((state) => ({ ...state, checked: new Set() })),
  });
  const deleteChecked = () => deleteSongs([...library.checked]);

  const openSongFolder = (song: Song) => {
    api.openSongPath(song.path).catch((error: unknown) =>
      fail(failureText('Could not open the folder', error, 'Check that it still exists, then try again.'), () => openSongFolder(song)),
    );
  };

  const showLibraryWith = (key: FilterKey, value: string) => {
    setLibrary((state) => onlyFilter(state, key, value));
    setView('library');
  };

  const selectSong = useCallback((song: Song) => setSelectedSongId(song.id), []);
  const { openSongMenu: showSongMenu } = dialogs;
  const openSongMenu = useCallback((song: Song, x: number, y: number) => showSongMenu({ song, x, y }), [showSongMenu]);

  useShortcuts(loaded, {
    shortcutsOpen: dialogs.shortcuts,
    toggleShortcuts: dialogs.toggleShortcuts,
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

  if (!loaded) return <LoadingScreen error={startup.error} onRetry={startup.retry} />;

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
    if (chart.openUrl) openInBrowser(chart.openUrl);
  };
  const browseContext = {
    api,
    source: browseSource,
    onSourceChange: setBrowseSource,
    libraryPaths,
    downloadFolder,
    onDownloadFolderChange: changeDownloadFolder,
    onCopyFailed: (error: unknown) => fail(failureText('Could not copy to the clipboard', error, 'Try again.')),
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
  const exporting = dialogs.exporting;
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
        onSetlistMenu={(setlist, x, y) => dialogs.openSetlistMenu({ setlist, x, y })}
        onAddSetlist={dialogs.openAddSetlist}
        renamingId={dialogs.renamingSetlistId}
        onRename={setlistActions.rename}
        onCancelRename={dialogs.endRename}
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
            onOpenLink={openInBrowser}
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
            onUpdate={setlistActions.update}
            onRefresh={setlistActions.refresh}
            onExport={dialogs.openExport}
            onDelete={setlistActions.remove}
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
      {dialogs.songMenu && (
        <SongContextMenu
          target={dialogs.songMenu}
          setlists={setlists}
          onClose={dialogs.closeSongMenu}
          onOpenFolder={openSongFolder}
          onAddToSetlist={addSongToSetlist}
          onDelete={(song) => void confirmDeleteSong(song)}
        />
      )}
      {dialogs.setlistMenu && (
        <SetlistMenu
          target={dialogs.setlistMenu}
          onClose={dialogs.closeSetlistMenu}
          onRename={(setlist) => dialogs.startRename(setlist.id)}
          onExport={dialogs.openExport}
          onDelete={(setlist) => void setlistActions.confirmRemove(setlist)}
        />
      )}
      {dialogs.addSetlist && (
        <AddSetlistDialog
          importing={dialogs.importing}
          importError={dialogs.importError}
          onCreate={(name) => {
            dialogs.closeAddSetlist();
            void setlistActions.create(name, []);
          }}
          onDynamic={dialogs.openDynamic}
          onImport={() => void setlistActions.importFile()}
          onClose={dialogs.closeAddSetlist}
        />
      )}
      {dialogs.dynamic && <DynamicSetlistDialog songs={songs} onCreate={setlistActions.createDynamic} onClose={dialogs.closeDynamic} />}
      {exporting && (
        <ExportDialog
          setlist={exporting}
          onChoose={(format) => void setlistActions.exportTo(exporting, format)}
          onClose={dialogs.closeExport}
        />
      )}
      <DownloadsPanel items={queue.items} onClearFinished={queue.clearFinished} />
      {dialogs.shortcuts && <ShortcutsDialog onClose={dialogs.closeShortcuts} />}
      <StateNotices
        texts={startup.stateNotices}
        onDismiss={startup.dismissStateNotice}
        errors={notices.errors}
        onDismissError={notices.dismiss}
      />
      {notices.status !== null && (
        <div className="notice" role="status">
          {notices.status}
        </div>
      )}
    </div>
  );
}
