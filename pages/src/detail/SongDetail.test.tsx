import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { SourceIcon } from '../api';
import { App } from '../App';
import { fakeNative, song } from '../test/fakeNative';
import { sourceName } from './sourceName';

const rowOf = (title: string) =>
  [...document.querySelectorAll<HTMLElement>('.song-row')].find(
    (row) => row.querySelector('[role=cell]')!.textContent === title,
  )!;

const detail = () => document.querySelector<HTMLElement>('.song-detail')!;
const field = (label: string) => within(detail()).getByText(label).nextElementSibling!.textContent;

describe('sourceName', () => {
  it.each([
    ['customshub', null, 'customshub'],
    ['customshub', { dataUrl: null, title: 'CustomsHub' }, 'customshub'],
    ['customshub', { dataUrl: null, title: 'Customs Hub' }, 'Customs Hub (customshub)'],
    ['x', { dataUrl: null, title: '' }, 'x'],
  ] as const)('%s with %j', (icon, answer, name) => {
    expect(sourceName(icon, answer)).toBe(name);
  });
});

describe('song detail panel', () => {
  it('shows the selected song with its art, badge, tiers and stems', async () => {
    const native = fakeNative(
      {
        songs: [
          song({
            path: '/songs/a.sng',
            name: 'Alpha',
            artist: '<color=#0f0>Green</color>',
            charter: ' <b>Ann</b> ',
            year: '1999',
            songLengthMs: 215000,
            sizeBytes: 1536,
            format: 'Sng',
            hasAlbumArt: true,
            icon: 'customshub',
            difficulties: { guitar: 9, drums: 0, bass: -1 },
            stems: ['song', 'guitar'],
          }),
          song({ path: '/songs/b', name: 'Beta', charter: 'Bob' }),
        ],
      },
      {
        get_album_art: () => 'data:image/png;base64,AAAA',
        get_source_icon: (): SourceIcon => ({ dataUrl: 'data:image/png;base64,BBBB', title: 'Customs Hub' }),
      },
    );
    render(<App api={native.api} />);
    expect(await screen.findByText('Select a song to see its details.')).toBeTruthy();
    fireEvent.click(rowOf('Alpha'));

    await waitFor(() => expect(detail().querySelectorAll('img')).toHaveLength(2));
    expect(native.argsOf('get_album_art')).toEqual([{ path: '/songs/a.sng', artPath: null }]);
    expect(detail().querySelector('.source-badge')!.getAttribute('title')).toBe('Customs Hub');
    expect(within(detail()).getByText('Green').style.color).toBe('rgb(0, 255, 0)');
    expect(field('Album')).toBe('-');
    expect(field('Length')).toBe('3:35');
    expect(field('Format')).toBe('Clone Hero (.sng)');
    expect(field('Size')).toBe('1.5 KB');
    expect(field('Source')).toBe('Customs Hub (customshub)');
    const tiers = [...detail().querySelectorAll('.difficulty-row')].map((row) => [
      row.firstChild!.textContent,
      row.querySelectorAll('.pip.lit').length,
    ]);
    expect(tiers).toEqual([
      ['Guitar', 6],
      ['Drums', 0],
    ]);
    expect([...detail().querySelectorAll('.chip')].map((chip) => chip.textContent)).toEqual(['song', 'guitar']);

    // The charter link shows the library with only that filter.
    fireEvent.change(screen.getByPlaceholderText('Search title, artist, album, or charter'), {
      target: { value: 'zzz' },
    });
    fireEvent.click(screen.getByTitle('Show all songs by this charter'));
    expect((screen.getByRole('combobox', { name: 'Charter' }) as HTMLSelectElement).value).toBe('Ann');
    expect((screen.getByPlaceholderText('Search title, artist, album, or charter') as HTMLInputElement).value).toBe('');
    await waitFor(() => expect(screen.getByText('1 / 2 songs')).toBeTruthy());
  });

  it('drops album art that arrives after another song was selected', async () => {
    const answers: Array<(url: string) => void> = [];
    const native = fakeNative(
      {
        songs: [
          song({ path: '/songs/a', name: 'A', hasAlbumArt: true }),
          song({ path: '/songs/b', name: 'B', hasAlbumArt: true, artPath: '/songs/b/cover.jpg' }),
        ],
      },
      { get_album_art: () => new Promise((resolve) => answers.push(resolve)) },
    );
    render(<App api={native.api} />);
    await screen.findByRole('table', { name: 'Songs' });
    fireEvent.click(rowOf('A'));
    fireEvent.click(rowOf('B'));
    await waitFor(() => expect(answers).toHaveLength(2));
    expect(native.argsOf('get_album_art')[1]).toEqual({ path: '/songs/b', artPath: '/songs/b/cover.jpg' });

    await act(async () => answers[0]!('data:image/png;base64,AAAA'));
    expect(detail().querySelector('img')).toBeNull();
    expect(within(detail()).getByText('♪')).toBeTruthy();
    await act(async () => answers[1]!('data:image/png;base64,BBBB'));
    expect(detail().querySelector('img')!.getAttribute('src')).toBe('data:image/png;base64,BBBB');
  });

  it('adds to a setlist and deletes after the inline confirmation', async () => {
    const native = fakeNative({
      songs: [song({ path: '/songs/a', name: 'A' }), song({ path: '/songs/b', name: 'B' })],
      setlists: [{ id: 's1', name: 'Gig', songIds: ['/songs/a'] }],
    });
    render(<App api={native.api} />);
    await screen.findByRole('table', { name: 'Songs' });
    fireEvent.click(rowOf('A'));

    const add = within(detail()).getByRole('button', { name: 'Add' }) as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    fireEvent.change(within(detail()).getByRole('combobox', { name: 'Setlist' }), { target: { value: 's1' } });
    fireEvent.click(add);
    // Already there: the list is saved unchanged.
    await waitFor(() =>
      expect(native.argsOf('save_setlists')).toEqual([{ setlists: [{ id: 's1', name: 'Gig', songIds: ['/songs/a'] }] }]),
    );

    fireEvent.click(within(detail()).getByRole('button', { name: 'Delete song...' }));
    expect(within(detail()).getByText('Move to trash?')).toBeTruthy();
    fireEvent.click(rowOf('B'));
    expect(within(detail()).queryByText('Move to trash?')).toBeNull();
    fireEvent.click(within(detail()).getByRole('button', { name: 'Delete song...' }));
    fireEvent.click(within(detail()).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(native.argsOf('delete_song')).toEqual([{ path: '/songs/b' }]));
    expect(await screen.findByText('Select a song to see its details.')).toBeTruthy();
  });
});
