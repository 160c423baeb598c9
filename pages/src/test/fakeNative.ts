import type { Setlist, Settings, Song } from '../api';
import { fakeBridge } from './fakeBridge';

type Handlers = Parameters<typeof fakeBridge>[0];

export interface NativeState {
  settings: Settings;
  songs: Song[];
  setlists: Setlist[];
  md5s: string[];
}

/**
 * A native side that keeps its state the way the real one does: settings,
 * the library cache, the setlist store and the download registry. Handlers in
 * `extra` replace the defaults.
 */
export function fakeNative(initial: Partial<NativeState> = {}, extra: Handlers = {}) {
  const state: NativeState = {
    settings: { libraryPaths: ['/songs'], downloadPath: null, previewVolume: 1 },
    songs: [],
    setlists: [],
    md5s: [],
    ...initial,
  };
  const bridge = fakeBridge({
    get_settings: () => state.settings,
    set_library_paths: ({ args }) => (state.settings = { ...state.settings, libraryPaths: args?.paths as string[] }),
    set_download_path: ({ args }) => (state.settings = { ...state.settings, downloadPath: args?.path as string }),
    set_preview_volume: ({ args }) => (state.settings = { ...state.settings, previewVolume: args?.volume as number }),
    get_cached_songs: () => state.songs,
    scan_library: () => state.songs,
    get_setlists: () => state.setlists,
    save_setlists: ({ args }) => {
      state.setlists = args?.setlists as Setlist[];
    },
    get_downloaded_md5s: () => state.md5s,
    take_state_notices: () => [],
    delete_song: ({ args }) => {
      const path = args?.path as string;
      if (!state.songs.some((song) => song.path === path)) throw new Error('Could not delete: No such file or directory');
      state.songs = state.songs.filter((song) => song.path !== path);
      state.setlists = state.setlists.map((s) => ({ ...s, songIds: s.songIds.filter((id) => id !== path) }));
    },
    get_album_art: () => null,
    get_source_icon: () => null,
    get_preview_audio: () => ({ urls: [], offsetMs: 0 }),
    open_song_path: () => null,
    ...extra,
  });
  return { ...bridge, state };
}

/** A folder song with empty metadata unless given. */
export function song(fields: Partial<Song> & { path: string }): Song {
  return {
    id: fields.path,
    hash: '',
    hashSha1: '',
    name: '',
    artist: '',
    album: '',
    genre: '',
    year: '',
    charter: '',
    songLengthMs: 0,
    previewStartMs: 0,
    difficulties: {},
    format: 'Chart',
    packed: false,
    hasAlbumArt: false,
    artPath: null,
    stems: [],
    sizeBytes: 0,
    modified: 0,
    source: '/songs',
    icon: '',
    ...fields,
  };
}
