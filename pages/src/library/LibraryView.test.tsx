import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Setlist } from '../api';
import { App } from '../App';
import { fakeNative, song } from '../test/fakeNative';

type Native = ReturnType<typeof fakeNative>;

const songRows = () => [...document.querySelectorAll<HTMLElement>('.song-row')];
const titles = () => songRows().map((row) => row.querySelector('[role=cell]')!.textContent);
const rowOf = (title: string) => songRows().find((row) => row.querySelector('[role=cell]')!.textContent === title)!;
const checkboxOf = (title: string) => within(rowOf(title)).getByRole('checkbox');

async function openLibrary(native: Native) {
  render(<App api={native.api} />);
  await screen.findByRole('table', { name: 'Songs' });
}

const five = () => ['A', 'B', 'C', 'D', 'E'].map((name) => song({ path: `/songs/${name}`, name }));
const mix = (songIds: string[] = []): Setlist => ({ id: 'mix', name: 'Mix', songIds });

afterEach(() => {
  vi.restoreAllMocks();
});

describe('library view', () => {
  it('searches, counts and sorts stably in both directions', async () => {
    const native = fakeNative({
      songs: [
        song({ path: '/s/1', name: 'Highway', artist: 'AC/DC' }),
        song({ path: '/s/2', name: 'Thunder', artist: 'ac/dc' }),
        song({ path: '/s/3', name: 'Drive', artist: 'Cars', album: 'Night Moves' }),
        song({ path: '/s/4', name: 'Ace', artist: 'Ácdc' }),
      ],
    });
    await openLibrary(native);
    expect(titles()).toEqual(['Ace', 'Drive', 'Highway', 'Thunder']);

    fireEvent.click(screen.getByRole('columnheader', { name: 'Artist' }));
    expect(titles()).toEqual(['Highway', 'Thunder', 'Ace', 'Drive']);
    fireEvent.click(screen.getByRole('columnheader', { name: 'Artist ▲' }));
    expect(screen.getByRole('columnheader', { name: 'Artist ▼' })).toBeTruthy();
    expect(titles()).toEqual(['Drive', 'Ace', 'Highway', 'Thunder']);

    fireEvent.change(screen.getByPlaceholderText('Search title, artist, album, or charter'), {
      target: { value: 'ac dc' },
    });
    // Accents and punctuation never stand in the way.
    await waitFor(() => expect(titles()).toEqual(['Ace', 'Highway', 'Thunder']));
    expect(screen.getByText('3 / 4 songs')).toBeTruthy();
  });

  it('checks Shift ranges and adds the checked songs to a setlist', async () => {
    const native = fakeNative({ songs: five(), setlists: [mix(['/songs/C'])] });
    await openLibrary(native);

    fireEvent.click(checkboxOf('B'));
    fireEvent.click(checkboxOf('D'), { shiftKey: true });
    expect(screen.getByText('3 selected')).toBeTruthy();
    expect(rowOf('C').className).toContain('checked');
    // The checkbox never selects the row.
    expect(rowOf('B').getAttribute('aria-selected')).toBe('false');

    const add = screen.getByRole('combobox', { name: 'Add checked songs to a setlist' }) as HTMLSelectElement;
    fireEvent.change(add, { target: { value: 'mix' } });
    expect(add.value).toBe('');
    await waitFor(() =>
      expect(native.argsOf('save_setlists')).toEqual([
        { setlists: [mix(['/songs/C', '/songs/B', '/songs/D'])] },
      ]),
    );
    expect(screen.getByText('Added 3 song(s) to "Mix"')).toBeTruthy();
  });

  it('checks only the visible songs with Ctrl+A and unchecks all with Escape', async () => {
    const native = fakeNative({ songs: five() });
    await openLibrary(native);
    fireEvent.click(checkboxOf('A'));
    const search = screen.getByPlaceholderText('Search title, artist, album, or charter');
    fireEvent.change(search, { target: { value: 'd' } });
    await waitFor(() => expect(titles()).toEqual(['D']));

    // Escape in the search box only leaves it; the text and the checks stay.
    search.focus();
    fireEvent.keyDown(search, { key: 'Escape' });
    expect(document.activeElement).not.toBe(search);
    expect((search as HTMLInputElement).value).toBe('d');

    fireEvent.keyDown(document.body, { key: 'a', ctrlKey: true });
    expect(screen.getByText('2 selected')).toBeTruthy();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(screen.queryByText(/selected$/)).toBeNull();
  });

  it('selects with the arrow keys and focuses the search box with /', async () => {
    const native = fakeNative({ songs: five() });
    await openLibrary(native);
    fireEvent.keyDown(document.body, { key: 'ArrowUp' });
    expect(rowOf('A').getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(document.body, { key: 'ArrowDown' });
    fireEvent.keyDown(document.body, { key: 'ArrowDown' });
    expect(rowOf('C').getAttribute('aria-selected')).toBe('true');
    // Space previews the song selected now, not the one before.
    fireEvent.keyDown(document.body, { key: ' ' });
    await screen.findByRole('button', { name: 'No audio to preview' });
    expect(native.argsOf('get_preview_audio')).toEqual([{ path: '/songs/C', previewStartMs: 0 }]);
    fireEvent.keyDown(document.body, { key: '/' });
    expect(document.activeElement).toBe(screen.getByPlaceholderText('Search title, artist, album, or charter'));
  });

  it('bulk deletion asks first, deletes in checking order and keeps songs that could not be moved', async () => {
    const answers = [false, true];
    const native = fakeNative(
      { songs: five(), setlists: [mix(['/songs/A', '/songs/C', '/songs/E'])], md5s: ['m'] },
      { 'dialog:confirm': () => answers.shift() },
    );
    await openLibrary(native);
    // C's folder went missing behind the page's back: moving it fails.
    native.state.songs = native.state.songs.filter((s) => s.name !== 'C');
    fireEvent.click(checkboxOf('C'));
    fireEvent.click(checkboxOf('A'));
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(answers).toHaveLength(1));
    expect(native.requests.find((r) => r.dialog === 'confirm')).toEqual({
      dialog: 'confirm',
      title: 'Delete songs',
      message: 'Move 2 song(s) to the trash?',
    });
    expect(native.argsOf('delete_song')).toEqual([]);
    expect(screen.getByText('2 selected')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain(
      'Moved 1 song(s) to trash; 1 could not be moved: Could not delete: No such file or directory.',
    );
    expect(native.argsOf('delete_song')).toEqual([{ path: '/songs/C' }, { path: '/songs/A' }]);
    expect(titles()).toEqual(['B', 'C', 'D', 'E']);
    expect(screen.queryByText(/selected$/)).toBeNull();
    expect(within(screen.getByRole('region', { name: 'Setlists' })).getByText('2')).toBeTruthy();
    expect(native.requests.filter((r) => r.cmd === 'get_downloaded_md5s')).toHaveLength(2);
  });

  it('moves a package file once for all of its checked songs', async () => {
    const inPackage = (key: string) =>
      song({ id: `/songs/pack.con|${key}`, path: '/songs/pack.con', name: key, format: 'Con', packed: true });
    const native = fakeNative({ songs: [inPackage('one'), inPackage('two'), ...five()] }, { 'dialog:confirm': () => true });
    await openLibrary(native);
    fireEvent.click(checkboxOf('one'));
    fireEvent.click(checkboxOf('two'));
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await screen.findByText('Moved 2 song(s) to trash');
    expect(native.argsOf('delete_song')).toEqual([{ path: '/songs/pack.con' }]);
    expect(titles()).toEqual(['A', 'B', 'C', 'D', 'E']);
  });

  it('deletes the selected song with the Delete key after asking, from the context menu too', async () => {
    const native = fakeNative(
      { songs: [song({ path: '/songs/x', name: '<b>X</b>' }), song({ path: '/songs/y' })], setlists: [mix()] },
      { 'dialog:confirm': () => true },
    );
    await openLibrary(native);
    fireEvent.click(rowOf('X'));
    fireEvent.keyDown(document.body, { key: 'Delete' });
    await waitFor(() => expect(titles()).toEqual(['-']));
    expect(native.requests.find((r) => r.dialog === 'confirm')?.message).toBe('Move "X" to the trash?');
    expect(screen.getByText('Select a song to see its details.')).toBeTruthy();

    fireEvent.contextMenu(rowOf('-'), { clientX: 20, clientY: 30 });
    expect(rowOf('-').getAttribute('aria-selected')).toBe('true');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Add to setlist ▸' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Mix' }));
    expect(screen.queryByRole('menu')).toBeNull();
    await waitFor(() => expect(native.argsOf('save_setlists')).toEqual([{ setlists: [mix(['/songs/y'])] }]));

    fireEvent.contextMenu(rowOf('-'), { clientX: 20, clientY: 30 });
    fireEvent.click(screen.getByRole('menuitem', { name: 'Delete song...' }));
    await waitFor(() => expect(songRows()).toEqual([]));
    expect(native.requests.filter((r) => r.dialog === 'confirm').at(-1)?.message).toBe(
      'Move "this song" to the trash?',
    );
    expect(screen.getByText('No songs match your filters.')).toBeTruthy();
  });

  it('shows song text as text: markup never becomes elements', async () => {
    const attack = '<img src=x onerror="window.__pwned=1"><b>Bold</b>';
    const native = fakeNative({ songs: [song({ path: '/songs/x', name: attack, artist: attack, charter: attack })] });
    await openLibrary(native);
    fireEvent.click(rowOf('<img src=x onerror="window.__pwned=1">Bold'));
    await screen.findByRole('button', { name: 'Play preview' });
    expect(document.querySelector('img')).toBeNull();
    expect(screen.getAllByText('<img src=x onerror="window.__pwned=1">').length).toBeGreaterThan(2);
  });
});
