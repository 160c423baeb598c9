import { useEffect, useState } from 'react';
import type { Api } from './api';
import { SettingsView } from './components/SettingsView';
import { Sidebar } from './components/Sidebar';
import { effectiveDownloadFolder, mergeFolders } from './folders';
import { loadInitialState } from './startup';
import { useTheme } from './useTheme';
import type { View } from './view';

export function App({ api }: { api: Api }) {
  const [theme, setTheme] = useTheme();
  const [loaded, setLoaded] = useState(false);
  const [libraryPaths, setLibraryPaths] = useState<string[]>([]);
  const [downloadPath, setDownloadPath] = useState('');
  const [previewVolume, setPreviewVolume] = useState(1);
  const [view, setView] = useState<View>('library');

  useEffect(() => {
    let current = true;
    loadInitialState(api).then(
      (initial) => {
        if (!current) return;
        setLibraryPaths(initial.libraryPaths);
        setDownloadPath(initial.downloadPath);
        setPreviewVolume(initial.previewVolume);
        setLoaded(true);
      },
      // The page stays on its loading text.
      (error: unknown) => console.error('Failed to load the library', error),
    );
    return () => {
      current = false;
    };
  }, [api]);

  const saveLibraryPaths = async (paths: string[]) => {
    try {
      const settings = await api.setLibraryPaths(paths);
      setLibraryPaths(settings.libraryPaths);
    } catch (error) {
      // The list stays as it was.
      console.error('Failed to save library folders', error);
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
    await saveLibraryPaths(mergeFolders(libraryPaths, chosen));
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

  if (!loaded) return <div className="loading">Loading library...</div>;

  const detailColumn = view !== 'settings';
  return (
    <div className={detailColumn ? 'app' : 'app two-columns'}>
      <Sidebar view={view} onNavigate={setView} />
      <main className="content">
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
          />
        )}
      </main>
      {detailColumn && <aside className="detail" />}
    </div>
  );
}
