// What each kind of download does: the request for the queue, the command it
// awaits and how its answer changes the page.
import type { Api, CatalogEntry, ChorusChart, RhythmVerseChart, Song } from '../api';
import { stripTags } from '../text/songText';
import type { DownloadRequest } from './queue';

const clean = (text: string | null | undefined) => stripTags(text ?? '').trim();

export function chorusLabel(chart: ChorusChart): string {
  return `${stripTags(chart.artist ?? '')} - ${stripTags(chart.name ?? '')}`;
}

/** "{artist} - {name} ({charter})", each part only when present, name "Unknown" when empty. */
export function chorusFileName(chart: ChorusChart): string {
  const artist = clean(chart.artist);
  const name = clean(chart.name) || 'Unknown';
  const charter = clean(chart.charter);
  const base = artist ? `${artist} - ${name}` : name;
  return charter ? `${base} (${charter})` : base;
}

/** "{artist} - {title}", or the file name when the chart names neither (a bare "-" says nothing). */
export function rhythmVerseLabel(chart: RhythmVerseChart): string {
  const artist = (chart.artist ?? '').trim();
  const title = (chart.title ?? '').trim();
  if (artist === '' && title === '') return chart.fileName;
  return `${chart.artist ?? ''} - ${chart.title ?? ''}`.trim();
}

/** The returned songs replace those with the same ids and join the end of the list. */
export function withSongs(songs: readonly Song[], added: readonly Song[]): Song[] {
  const ids = new Set(added.map((song) => song.id));
  return [...songs.filter((song) => !ids.has(song.id)), ...added];
}

/** One song replaces its namesake in place, or is appended. */
export function withSong(songs: readonly Song[], added: Song): Song[] {
  const at = songs.findIndex((song) => song.id === added.id);
  if (at < 0) return [...songs, added];
  return songs.map((song, i) => (i === at ? added : song));
}

export interface PageEffects {
  updateSongs: (change: (songs: Song[]) => Song[]) => void;
  addDownloadedMd5: (md5: string) => void;
  addDownloadedFileId: (fileId: string) => void;
  reloadSongs: () => Promise<void>;
  notice: (text: string) => void;
  /** Opens a link in the browser; a failure is the page's to show. */
  openInBrowser: (url: string) => void;
}

export function chorusDownload(api: Api, page: PageEffects, chart: ChorusChart, dest: string, noVideo: boolean): DownloadRequest {
  return {
    source: 'chorus',
    key: chart.md5,
    label: chorusLabel(chart),
    run: async () => {
      const song = await api.downloadChart(chart.md5, chorusFileName(chart), dest, noVideo);
      page.updateSongs((songs) => withSong(songs, song));
      page.addDownloadedMd5(chart.md5);
    },
  };
}

export function rhythmVerseDownload(api: Api, page: PageEffects, chart: RhythmVerseChart, dest: string): DownloadRequest {
  return {
    source: 'rhythmverse',
    key: chart.fileId,
    label: rhythmVerseLabel(chart),
    run: async () => {
      const added = await api.downloadRhythmverse(chart.fileId, chart.downloadUrl, chart.fileName, dest);
      page.updateSongs((songs) => withSongs(songs, added));
      page.addDownloadedFileId(chart.fileId);
    },
  };
}

export function packDownload(api: Api, page: PageEffects, pack: CatalogEntry, dest: string): DownloadRequest {
  return {
    source: 'catalog',
    key: pack.name,
    label: pack.name,
    run: async () => {
      const result = await api.downloadSetlistPack(pack.name, pack.url, dest);
      if (result.openInBrowser) {
        page.openInBrowser(result.openInBrowser);
        page.notice(result.note ?? `Opened "${pack.name}" in your browser`);
        return;
      }
      // A failed reload fails the item as well.
      if (result.songsAdded > 0) await page.reloadSongs();
      page.notice(result.note ?? `Added ${result.songsAdded} song(s) from "${pack.name}"`);
    },
  };
}
