import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { App } from '../App';
import { fakeNative, song } from '../test/fakeNative';

const songs = [song({ path: '/s/a', name: 'Alpha' }), song({ path: '/s/b', name: 'Beta' })];
const songRows = () => [...document.querySelectorAll<HTMLElement>('.song-row')];
const titles = () => songRows().map((row) => row.querySelector('[role=cell]')!.textContent);
const rowOf = (title: string) => songRows().find((row) => row.querySelector('[role=cell]')!.textContent === title)!;
const setlistRows = () => [...document.querySelectorAll('.setlist-row .setlist-title')].map((el) => el.textContent);

/** A command that fails the first `times` calls, then runs `then`. */
function failing(times: number, message: string, then: (request: { args?: Record<string, unknown> }) => unknown = () => null) {
  let left = times;
  return (request: { args?: Record<string, unknown> }) => {
    if (left-- > 0) throw new Error(message);
    return then(request);
  };
}

async function start(native: ReturnType<typeof fakeNative>) {
  render(<App api={native.api} />);
  await screen.findByRole('button', { name: /^Library/ });
}

describe('failed commands', () => {
  it('undoes a setlist change whose save fails, says so and saves it on Try again', async () => {
    const native = fakeNative(
      { songs, setlists: [{ id: 'x', name: 'Set', songIds: ['/s/a', '/s/b'] }] },
      {
        save_setlists: failing(1, 'No space left on device (os error 28)', ({ args }) => {
          native.state.setlists = args?.setlists as typeof native.state.setlists;
        }),
      },
    );
    await start(native);
    fireEvent.click(within(screen.getByRole('region', { name: 'Setlists' })).getByRole('button', { name: /Set/ }));
    expect(setlistRows()).toEqual(['Alpha', 'Beta']);

    fireEvent.click(screen.getAllByTitle('Remove')[0]!);
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain(
      'Could not save your setlists: No space left on device (os error 28). The last change was undone; try again.',
    );
    expect(setlistRows()).toEqual(['Alpha', 'Beta']);

    fireEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(setlistRows()).toEqual(['Beta']));
    expect(native.state.setlists[0]!.songIds).toEqual(['/s/b']);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('keeps the list when a rescan fails and rescans on Try again', async () => {
    const native = fakeNative({ songs }, { scan_library: failing(1, 'Permission denied (os error 13)', () => [songs[1]]) });
    await start(native);
    fireEvent.click(screen.getByRole('button', { name: 'Rescan library' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('Rescan failed: Permission denied (os error 13). The list shows the last scan');
    expect(titles()).toEqual(['Alpha', 'Beta']);
    expect((screen.getByRole('button', { name: 'Rescan library' }) as HTMLButtonElement).disabled).toBe(false);

    fireEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(titles()).toEqual(['Beta']));
  });

  it.each([
    ['deleting the selected song', 'delete_song', 'Could not move "Alpha" to the trash: Device busy. It is still in the library'],
    ['opening its folder', 'open_song_path', 'Could not open the folder: Device busy. Check that it still exists'],
  ])('says why %s failed and keeps the song', async (_, cmd, text) => {
    const native = fakeNative({ songs, setlists: [] }, { [cmd]: failing(5, 'Device busy') });
    await start(native);
    fireEvent.click(rowOf('Alpha'));
    const detail = document.querySelector<HTMLElement>('.song-detail')!;
    if (cmd === 'delete_song') {
      fireEvent.click(within(detail).getByRole('button', { name: 'Delete song...' }));
      fireEvent.click(within(detail).getByRole('button', { name: 'Delete' }));
    } else {
      fireEvent.click(within(detail).getByRole('button', { name: 'Open folder' }));
    }
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain(text);
    expect(titles()).toEqual(['Alpha', 'Beta']);
    fireEvent.click(within(alert).getByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('puts the download folder back when saving it fails', async () => {
    const native = fakeNative(
      { songs, settings: { libraryPaths: ['/a', '/b'], downloadPath: '/a', previewVolume: 1 } },
      { set_download_path: failing(1, 'Read-only file system') },
    );
    await start(native);
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    fireEvent.click(screen.getByRole('radio', { name: '/b' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain(
      'Could not save the download folder: Read-only file system. It is back to the previous folder',
    );
    expect((screen.getByRole('radio', { name: '/a' }) as HTMLInputElement).checked).toBe(true);
    fireEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect((screen.getByRole('radio', { name: '/b' }) as HTMLInputElement).checked).toBe(true));
    expect(native.argsOf('set_download_path')).toEqual([{ path: '/b' }, { path: '/b' }]);
  });

  it('says when a catalog link could not be opened and opens it on Try again', async () => {
    const native = fakeNative(
      {},
      {
        get_setlist_catalog: () => ({ official: [{ name: 'Web page', url: 'https://example.com/page' }], community: [], csc: [] }),
        open_url: failing(1, 'No browser found'),
      },
    );
    await start(native);
    fireEvent.click(screen.getByRole('button', { name: 'Download' }));
    fireEvent.click(screen.getByRole('button', { name: /Chorus Encore/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: /Official Setlists/ }));
    fireEvent.click(await screen.findByRole('button', { name: 'Open ↗' }, { timeout: 3000 }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('Could not open the link in your browser: No browser found. Try again.');
    fireEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(native.argsOf('open_url')).toHaveLength(2));
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
