import { describe, expect, it, vi } from 'vitest';
import { createApi, createEventHub, type Transport } from './api';

function apiReplying(reply: string) {
  const sent: unknown[] = [];
  const transport: Transport = async (request) => {
    sent.push(JSON.parse(request));
    return reply;
  };
  return { api: createApi(transport, createEventHub()), sent };
}

describe('api requests', () => {
  it('sends the command with its argument keys and resolves to the result', async () => {
    const settings = { libraryPaths: ['/songs'], downloadPath: null, previewVolume: 0.5 };
    const { api, sent } = apiReplying(JSON.stringify({ ok: true, result: settings }));

    await expect(api.getSettings()).resolves.toEqual(settings);
    await api.setLibraryPaths(['/a', '/b']);
    await api.setDownloadPath('/a');
    await api.setPreviewVolume(0.25);
    await api.pickFolders('Pick');
    await api.saveFile('Save', [{ name: 'Setlist', extensions: ['setlist'] }], 'x.setlist');

    expect(sent).toEqual([
      { cmd: 'get_settings', args: {} },
      { cmd: 'set_library_paths', args: { paths: ['/a', '/b'] } },
      { cmd: 'set_download_path', args: { path: '/a' } },
      { cmd: 'set_preview_volume', args: { volume: 0.25 } },
      { dialog: 'pickFolders', title: 'Pick' },
      {
        dialog: 'save',
        title: 'Save',
        filters: [{ name: 'Setlist', extensions: ['setlist'] }],
        defaultName: 'x.setlist',
      },
    ]);
  });

  it('sends the library, media and setlist commands with the argument keys the native side reads', async () => {
    const { api, sent } = apiReplying(JSON.stringify({ ok: true, result: null }));
    const setlist = { id: 's', name: 'Gig', songIds: ['/a'], rules: { match: 'all' } };
    await api.scanLibrary();
    await api.getCachedSongs();
    await api.getAlbumArt('/songs/a', null);
    await api.getAlbumArt('/songs/b.con', 'b|key');
    await api.getSourceIcon('customshub');
    await api.getPreviewAudio('/songs/a', 42000);
    await api.openSongPath('/songs/a');
    await api.deleteSong('/songs/a');
    await api.getDownloadedMd5s();
    await api.getSetlists();
    await api.saveSetlists([setlist]);
    expect(sent).toEqual([
      { cmd: 'scan_library', args: {} },
      { cmd: 'get_cached_songs', args: {} },
      { cmd: 'get_album_art', args: { path: '/songs/a', artPath: null } },
      { cmd: 'get_album_art', args: { path: '/songs/b.con', artPath: 'b|key' } },
      { cmd: 'get_source_icon', args: { icon: 'customshub' } },
      { cmd: 'get_preview_audio', args: { path: '/songs/a', previewStartMs: 42000 } },
      { cmd: 'open_song_path', args: { path: '/songs/a' } },
      { cmd: 'delete_song', args: { path: '/songs/a' } },
      { cmd: 'get_downloaded_md5s', args: {} },
      { cmd: 'get_setlists', args: {} },
      { cmd: 'save_setlists', args: { setlists: [setlist] } },
    ]);
  });

  it('sends the online, catalog and setlist-file commands with their argument keys', async () => {
    const { api, sent } = apiReplying(JSON.stringify({ ok: true, result: null }));
    await api.searchChorus('', 1, '');
    await api.chorusChartSource('m');
    await api.previewChorusChart('m');
    await api.downloadChart('m', 'A - B', '/songs', false);
    await api.searchRhythmverse('q', 2, 'drums', '', 'rock');
    await api.previewRhythmverse('https://rv/d');
    await api.downloadRhythmverse('f', 'https://rv/d', 'f.zip', '/songs');
    await api.openUrl('https://x');
    await api.getSetlistCatalog();
    await api.downloadSetlistPack('Pack', 'https://x/p.zip', '/songs');
    await api.exportSetlist('s', '/out/x.json', 'yarg');
    await api.importSetlist('/in/x.setlistx', '/songs');
    expect(sent).toEqual([
      { cmd: 'search_chorus', args: { query: '', page: 1, instrument: '' } },
      { cmd: 'chorus_chart_source', args: { md5: 'm' } },
      { cmd: 'preview_chorus_chart', args: { md5: 'm' } },
      { cmd: 'download_chart', args: { md5: 'm', filename: 'A - B', destDir: '/songs', noVideo: false } },
      { cmd: 'search_rhythmverse', args: { query: 'q', page: 2, instrument: 'drums', year: '', genre: 'rock' } },
      { cmd: 'preview_rhythmverse', args: { downloadUrl: 'https://rv/d' } },
      { cmd: 'download_rhythmverse', args: { fileId: 'f', downloadUrl: 'https://rv/d', fileName: 'f.zip', destDir: '/songs' } },
      { cmd: 'open_url', args: { url: 'https://x' } },
      { cmd: 'get_setlist_catalog', args: {} },
      { cmd: 'download_setlist_pack', args: { name: 'Pack', url: 'https://x/p.zip', destDir: '/songs' } },
      { cmd: 'export_setlist', args: { setlistId: 's', dest: '/out/x.json', format: 'yarg' } },
      { cmd: 'import_setlist', args: { src: '/in/x.setlistx', destDir: '/songs' } },
    ]);
  });

  it.each([
    [JSON.stringify({ ok: false, error: 'No space left on device (os error 28)' }), 'No space left on device (os error 28)'],
    [JSON.stringify({ ok: false, error: '' }), ''],
    ['not json', 'Malformed reply from the native side'],
    [JSON.stringify({ ok: false }), 'Malformed reply from the native side'],
    [JSON.stringify({ result: 1 }), 'Malformed reply from the native side'],
  ])('rejects reply %s with message %j', async (reply, message) => {
    const { api } = apiReplying(reply);
    const error = await api.setDownloadPath('/a').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe(message);
  });
});

describe('events', () => {
  it('delivers to every listener until it unsubscribes and drops unheard events', () => {
    const hub = createEventHub();
    const first = vi.fn();
    const second = vi.fn();
    const stopFirst = hub.listen('scan-progress', first);
    hub.listen('scan-progress', second);

    hub.dispatch('scan-progress', { done: 0, total: 3, current: '' });
    stopFirst();
    hub.dispatch('scan-progress', { done: 3, total: 3, current: 'Song' });
    hub.dispatch('rv-progress', { fileId: 'x' });

    expect(first.mock.calls).toEqual([[{ done: 0, total: 3, current: '' }]]);
    expect(second.mock.calls).toEqual([
      [{ done: 0, total: 3, current: '' }],
      [{ done: 3, total: 3, current: 'Song' }],
    ]);
  });

  it('keeps delivering when one listener throws', () => {
    const hub = createEventHub();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const after = vi.fn();
    hub.listen('chorus-progress', () => {
      throw new Error('boom');
    });
    hub.listen('chorus-progress', after);

    hub.dispatch('chorus-progress', { md5: 'm', received: 1, total: 2, done: false });

    expect(after).toHaveBeenCalledOnce();
    error.mockRestore();
  });
});
