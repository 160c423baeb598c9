import type { Api, Setlist, Song } from './api';
import { markSongsAnswered } from './library/paintMarks';

export interface InitialState {
  libraryPaths: string[];
  downloadPath: string;
  previewVolume: number;
  songs: Song[];
  setlists: Setlist[];
  downloadedMd5s: Set<string>;
}

/** The start-up calls, made together; the page stays on its loading text until all answer. */
export async function loadInitialState(api: Api): Promise<InitialState> {
  const [settings, songs, setlists, md5s] = await Promise.all([
    api.getSettings(),
    api.getCachedSongs().then(markSongsAnswered),
    api.getSetlists(),
    api.getDownloadedMd5s(),
  ]);
  return {
    libraryPaths: settings.libraryPaths,
    downloadPath: settings.downloadPath ?? '',
    previewVolume: settings.previewVolume ?? 1,
    songs,
    setlists,
    downloadedMd5s: new Set(md5s),
  };
}
