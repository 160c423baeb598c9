// The only module that talks to the native side. Every request is one JSON
// message posted to the "brevanta" script message handler; the reply is a JSON
// envelope {"ok":true,"result":...} or {"ok":false,"error":"..."}. Events arrive
// through window.__brevantaEvent(name, payload).

export interface Settings {
  libraryPaths: string[];
  downloadPath: string | null;
  previewVolume: number | null;
}

/** One library entry, as the native side sends it. */
export interface Song {
  id: string;
  path: string;
  hash: string;
  hashSha1: string;
  name: string;
  artist: string;
  album: string;
  genre: string;
  year: string;
  charter: string;
  songLengthMs: number;
  previewStartMs: number;
  /** Instrument name to tier; a negative tier means the part is absent. */
  difficulties: Record<string, number>;
  /** "Chart", "Midi", "Sng", "Con" or "None". */
  format: string;
  packed: boolean;
  hasAlbumArt: boolean;
  artPath: string | null;
  stems: string[];
  sizeBytes: number;
  modified: number;
  source: string;
  icon: string;
}

export interface Setlist {
  id: string;
  name: string;
  songIds: string[];
  /** Present only on dynamic setlists; only the pages interpret it. */
  rules?: unknown;
}

export interface PreviewAudio {
  /** Data URLs, one per audio file. */
  urls: string[];
  offsetMs: number;
}

export interface SourceIcon {
  dataUrl: string | null;
  title: string;
}

/** A chart of a Chorus Encore search; tiers are absent or null when the part is missing. */
export interface ChorusChart {
  chartId: number;
  md5: string;
  name?: string | null;
  artist?: string | null;
  album?: string | null;
  genre?: string | null;
  year?: string | null;
  charter?: string | null;
  song_length?: number | null;
  hasVideoBackground?: boolean | null;
  albumArtMd5?: string | null;
  [difficulty: `diff_${string}`]: number | null | undefined;
}

export interface ChorusSearchResult {
  found: number;
  data: ChorusChart[];
}

export interface RhythmVerseChart {
  fileId: string;
  fileName: string;
  downloadUrl: string;
  openUrl?: string | null;
  external: boolean;
  title?: string | null;
  artist?: string | null;
  album?: string | null;
  genre?: string | null;
  year?: string | null;
  charter?: string | null;
  songLengthMs?: number | null;
  sizeBytes?: number | null;
  albumArtUrl?: string | null;
  gameformat?: string | null;
  difficulties?: Record<string, number> | null;
}

export interface RhythmVerseSearchResult {
  total: number;
  songs: RhythmVerseChart[];
}

export interface CatalogEntry {
  name: string;
  url: string;
  icon?: string | null;
}

export interface SetlistCatalog {
  official: CatalogEntry[];
  community: CatalogEntry[];
  csc: CatalogEntry[];
}

export interface PackResult {
  songsAdded: number;
  openInBrowser: string | null;
  note: string | null;
}

export interface ImportResult {
  setlist: Setlist;
  missing: number;
}

export interface ScanProgress {
  done: number;
  total: number;
  current: string;
}

export interface ChorusProgress {
  md5: string;
  received: number;
  total: number;
  done: boolean;
}

export interface RhythmVerseProgress {
  fileId: string;
  received: number;
  total: number;
  done: boolean;
  extracting: boolean;
}

export interface CatalogProgress {
  key: string;
  received: number;
  total: number;
  done: boolean;
  extracting: boolean;
}

export interface EventPayloads {
  'scan-progress': ScanProgress;
  'chorus-progress': ChorusProgress;
  'rv-progress': RhythmVerseProgress;
  'catalog-progress': CatalogProgress;
}

export type EventName = keyof EventPayloads;

export interface FileFilter {
  name: string;
  extensions: string[];
}

type DialogRequest =
  | { dialog: 'pickFolders'; title: string }
  | { dialog: 'open'; title: string; filters: FileFilter[] }
  | { dialog: 'save'; title: string; filters: FileFilter[]; defaultName: string }
  | { dialog: 'confirm'; title: string; message: string };

/** Posts one JSON request and resolves to the native side's JSON reply text. */
export type Transport = (request: string) => Promise<string>;

type Reply = { ok: true; result: unknown } | { ok: false; error: string };

function parseReply(text: string): Reply {
  let reply: unknown;
  try {
    reply = JSON.parse(text);
  } catch {
    reply = null;
  }
  if (typeof reply === 'object' && reply !== null && 'ok' in reply) {
    if (reply.ok === true) return { ok: true, result: 'result' in reply ? reply.result : null };
    if (reply.ok === false && 'error' in reply && typeof reply.error === 'string') {
      return { ok: false, error: reply.error };
    }
  }
  return { ok: false, error: 'Malformed reply from the native side' };
}

async function send<T>(transport: Transport, request: object): Promise<T> {
  const reply = parseReply(await transport(JSON.stringify(request)));
  if (!reply.ok) {
    // Pages show this text unchanged.
    throw new Error(reply.error);
  }
  return reply.result as T;
}

type Handler = (payload: never) => void;

export interface EventHub {
  dispatch: (name: string, payload: unknown) => void;
  listen: <K extends EventName>(name: K, handler: (payload: EventPayloads[K]) => void) => () => void;
}

export function createEventHub(): EventHub {
  const listeners = new Map<string, Array<{ handler: Handler }>>();
  return {
    dispatch(name, payload) {
      // A copy, so that a handler may unsubscribe while the event is delivered.
      for (const entry of [...(listeners.get(name) ?? [])]) {
        try {
          (entry.handler as (payload: unknown) => void)(payload);
        } catch (error) {
          console.error(`Listener for ${name} failed`, error);
        }
      }
    },
    listen(name, handler) {
      // One entry per registration, so the same function may listen twice.
      const entry = { handler: handler as Handler };
      listeners.set(name, [...(listeners.get(name) ?? []), entry]);
      return () => {
        const remaining = (listeners.get(name) ?? []).filter((e) => e !== entry);
        if (remaining.length > 0) listeners.set(name, remaining);
        else listeners.delete(name);
      };
    },
  };
}

export function createApi(transport: Transport, events: EventHub) {
  const invoke = <T>(cmd: string, args: object = {}) => send<T>(transport, { cmd, args });
  const dialog = <T>(request: DialogRequest) => send<T>(transport, request);
  return {
    getSettings: () => invoke<Settings>('get_settings'),
    setLibraryPaths: (paths: string[]) => invoke<Settings>('set_library_paths', { paths }),
    setDownloadPath: (path: string) => invoke<Settings>('set_download_path', { path }),
    setPreviewVolume: (volume: number) => invoke<Settings>('set_preview_volume', { volume }),
    scanLibrary: () => invoke<Song[]>('scan_library'),
    getCachedSongs: () => invoke<Song[]>('get_cached_songs'),
    getAlbumArt: (path: string, artPath: string | null) =>
      invoke<string | null>('get_album_art', { path, artPath }),
    getSourceIcon: (icon: string) => invoke<SourceIcon | null>('get_source_icon', { icon }),
    getPreviewAudio: (path: string, previewStartMs: number) =>
      invoke<PreviewAudio>('get_preview_audio', { path, previewStartMs }),
    openSongPath: (path: string) => invoke<null>('open_song_path', { path }),
    deleteSong: (path: string) => invoke<null>('delete_song', { path }),
    getDownloadedMd5s: () => invoke<string[]>('get_downloaded_md5s'),
    /** Texts about state files that could not be read; each is answered once. */
    takeStateNotices: () => invoke<string[]>('take_state_notices'),
    searchChorus: (query: string, page: number, instrument: string) =>
      invoke<ChorusSearchResult>('search_chorus', { query, page, instrument }),
    chorusChartSource: (md5: string) => invoke<string | null>('chorus_chart_source', { md5 }),
    previewChorusChart: (md5: string) => invoke<PreviewAudio>('preview_chorus_chart', { md5 }),
    downloadChart: (md5: string, filename: string, destDir: string, noVideo: boolean) =>
      invoke<Song>('download_chart', { md5, filename, destDir, noVideo }),
    searchRhythmverse: (query: string, page: number, instrument: string, year: string, genre: string) =>
      invoke<RhythmVerseSearchResult>('search_rhythmverse', { query, page, instrument, year, genre }),
    previewRhythmverse: (downloadUrl: string) => invoke<PreviewAudio>('preview_rhythmverse', { downloadUrl }),
    downloadRhythmverse: (fileId: string, downloadUrl: string, fileName: string, destDir: string) =>
      invoke<Song[]>('download_rhythmverse', { fileId, downloadUrl, fileName, destDir }),
    openUrl: (url: string) => invoke<null>('open_url', { url }),
    getSetlistCatalog: () => invoke<SetlistCatalog>('get_setlist_catalog'),
    downloadSetlistPack: (name: string, url: string, destDir: string) =>
      invoke<PackResult>('download_setlist_pack', { name, url, destDir }),
    getSetlists: () => invoke<Setlist[]>('get_setlists'),
    saveSetlists: (setlists: Setlist[]) => invoke<null>('save_setlists', { setlists }),
    exportSetlist: (setlistId: string, dest: string, format: string) =>
      invoke<null>('export_setlist', { setlistId, dest, format }),
    importSetlist: (src: string, destDir: string) => invoke<ImportResult>('import_setlist', { src, destDir }),

    pickFolders: (title: string) => dialog<string[]>({ dialog: 'pickFolders', title }),
    openFile: (title: string, filters: FileFilter[]) =>
      dialog<string | null>({ dialog: 'open', title, filters }),
    saveFile: (title: string, filters: FileFilter[], defaultName: string) =>
      dialog<string | null>({ dialog: 'save', title, filters, defaultName }),
    confirm: (title: string, message: string) => dialog<boolean>({ dialog: 'confirm', title, message }),

    listen: events.listen,
  };
}

export type Api = ReturnType<typeof createApi>;

declare global {
  interface Window {
    webkit?: { messageHandlers?: { brevanta?: { postMessage: (message: string) => Promise<unknown> } } };
    __brevantaEvent?: (name: string, payload: unknown) => void;
  }
}

const webkitTransport: Transport = async (request) => {
  const handler = window.webkit?.messageHandlers?.brevanta;
  if (!handler) throw new Error('The native bridge is not available');
  const reply = await handler.postMessage(request);
  // Anything but a text fails as a malformed reply.
  return typeof reply === 'string' ? reply : '';
};

/** The api of the real window; installs the native side's event entry point. */
export function connectNativeApi(): Api {
  const events = createEventHub();
  window.__brevantaEvent = events.dispatch;
  return createApi(webkitTransport, events);
}
