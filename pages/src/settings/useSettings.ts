import { useCallback, useMemo, useRef, useState } from 'react';
import type { Api } from '../api';
import { failureText } from '../notices/notices';
import type { Notices } from '../notices/useNotices';

export interface StoredSettings {
  libraryPaths: string[];
  downloadPath: string;
  previewVolume: number;
}

/**
 * The settings the page shows. Changes show at once and go back to the stored
 * value when the native side refuses them.
 */
export function useSettings(api: Api, notices: Notices) {
  const [libraryPaths, setLibraryPaths] = useState<string[]>([]);
  const [downloadPath, setDownloadPath] = useState('');
  const [previewVolume, setPreviewVolume] = useState(1);
  // What the native side holds, for undoing a refused change.
  const stored = useRef<StoredSettings>({ libraryPaths: [], downloadPath: '', previewVolume: 1 });
  const { fail } = notices;

  const load = useCallback((settings: StoredSettings) => {
    stored.current = settings;
    setLibraryPaths(settings.libraryPaths);
    setDownloadPath(settings.downloadPath);
    setPreviewVolume(settings.previewVolume);
  }, []);

  /** True when the native side stored the list; on failure the list stays as it was. */
  const saveLibraryPaths = useMemo(() => {
    const save = async (paths: string[], after?: () => void): Promise<boolean> => {
      try {
        const settings = await api.setLibraryPaths(paths);
        stored.current = { ...stored.current, libraryPaths: settings.libraryPaths };
        setLibraryPaths(settings.libraryPaths);
        return true;
      } catch (error) {
        const retry = async () => {
          if (await save(paths, after)) after?.();
        };
        fail(failureText('Could not save the library folders', error, 'The list is unchanged; try again.'), () => void retry());
        return false;
      }
    };
    return save;
  }, [api, fail]);

  const changeDownloadFolder = useMemo(() => {
    const change = (path: string) => {
      setDownloadPath(path);
      api.setDownloadPath(path).then(
        () => (stored.current = { ...stored.current, downloadPath: path }),
        (error: unknown) => {
          setDownloadPath(stored.current.downloadPath);
          fail(
            failureText('Could not save the download folder', error, 'It is back to the previous folder; try again.'),
            () => change(path),
          );
        },
      );
    };
    return change;
  }, [api, fail]);

  const changePreviewVolume = useMemo(() => {
    const change = (volume: number) => {
      setPreviewVolume(volume);
      api.setPreviewVolume(volume).then(
        () => (stored.current = { ...stored.current, previewVolume: volume }),
        (error: unknown) => {
          setPreviewVolume(stored.current.previewVolume);
          fail(
            failureText('Could not save the preview volume', error, 'It is back to the previous volume; try again.'),
            () => change(volume),
          );
        },
      );
    };
    return change;
  }, [api, fail]);

  return { libraryPaths, downloadPath, previewVolume, load, saveLibraryPaths, changeDownloadFolder, changePreviewVolume };
}
