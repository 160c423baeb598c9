import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Api, ScanProgress, Song } from '../api';
import { failureText } from '../notices/notices';
import type { Notices } from '../notices/useNotices';

/** The library's songs, rescans and their progress. */
export function useLibrarySongs(api: Api, notices: Notices) {
  const [songs, setShown] = useState<Song[]>([]);
  const [scan, setScan] = useState<ScanProgress | null>(null);
  // Multi-step flows (bulk deletion) read the latest list, not that of the render that started them.
  const latest = useRef<Song[]>([]);
  // Progress only counts while a scan of ours runs, so a late event cannot bring the bar back.
  const scanning = useRef(false);
  const { fail } = notices;

  const setSongs = useCallback((next: Song[] | ((list: Song[]) => Song[])) => {
    latest.current = typeof next === 'function' ? next(latest.current) : next;
    setShown(latest.current);
  }, []);

  useEffect(
    () =>
      api.listen('scan-progress', (progress) => {
        if (scanning.current) setScan(progress);
      }),
    [api],
  );

  const rescan = useMemo(() => {
    const attempt = async () => {
    scanning.current = true;
    setScan({ done: 0, total: 0, current: '' });
    try {
      setSongs(await api.scanLibrary());
    } catch (error) {
      // The old list stays.
      fail(
        failureText('Rescan failed', error, 'The list shows the last scan; check the library folders in Settings and try again.'),
        () => void attempt(),
      );
    } finally {
      scanning.current = false;
      setScan(null);
    }
    };
    return attempt;
  }, [api, fail, setSongs]);

  const reloadSongs = useCallback(async () => setSongs(await api.getCachedSongs()), [api, setSongs]);

  const current = useCallback(() => latest.current, []);

  return { songs, current, setSongs, scan, rescan, reloadSongs };
}
