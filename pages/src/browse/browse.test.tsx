import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { ChorusChart, ChorusSearchResult, RhythmVerseChart, Song } from '../api';
import { App } from '../App';
import { fakeNative, song } from '../test/fakeNative';
import { isDownloadable } from './charts';

const chart = (n: number, fields: Partial<ChorusChart> = {}): ChorusChart => ({
  chartId: n,
  md5: `md5-${n}`,
  name: `Song ${n}`,
  artist: 'Band',
  charter: 'Me',
  song_length: 215_000,
  diff_guitar: 3,
  diff_drums: null,
  ...fields,
});

const rvChart = (fields: Partial<RhythmVerseChart>): RhythmVerseChart => ({
  fileId: 'f1',
  fileName: 'one.zip',
  downloadUrl: 'https://rhythmverse.co/download/f1',
  openUrl: 'https://rhythmverse.co/song/f1',
  external: false,
  title: 'Title',
  artist: 'Artist',
  ...fields,
});

const results = () => within(document.querySelector('.results') as HTMLElement);

async function openBrowse(native: ReturnType<typeof fakeNative>) {
  render(<App api={native.api} />);
  fireEvent.click(await screen.findByRole('button', { name: 'Download' }));
}

function deferred<T>() {
  let resolve: (value: T) => void = () => {};
  let reject: (error: Error) => void = () => {};
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('Chorus Encore view', () => {
  it('searches on Search and Apply only, pages with Load more and drops stale answers', async () => {
    const answers: Array<ReturnType<typeof deferred<ChorusSearchResult>>> = [];
    const native = fakeNative({}, {
      search_chorus: () => {
        const answer = deferred<ChorusSearchResult>();
        answers.push(answer);
        return answer.promise;
      },
    });
    await openBrowse(native);
    expect(screen.getByRole('heading', { name: 'Browse Chorus Encore' })).toBeTruthy();

    fireEvent.change(screen.getByRole('combobox', { name: 'Instrument' }), { target: { value: 'guitarcoop' } });
    expect(native.argsOf('search_chorus')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Search' }));
    expect(screen.getByRole('button', { name: 'Searching...' })).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText(/^Search Chorus Encore/), { target: { value: ' metal ' } });
    fireEvent.keyDown(screen.getByPlaceholderText(/^Search Chorus Encore/), { key: 'Enter' });
    expect(native.argsOf('search_chorus')).toEqual([
      { query: '', page: 1, instrument: 'guitarcoop' },
      { query: ' metal ', page: 1, instrument: 'guitarcoop' },
    ]);
    // The older answer, failure or not, changes nothing.
    await act(async () => answers[0]!.reject(new Error('stale')));
    await act(async () => answers[1]!.resolve({ found: 3, data: [chart(1), chart(2)] }));
    expect(screen.queryByText('stale')).toBeNull();
    expect(screen.getByText('3 charts')).toBeTruthy();
    expect(screen.getByText('Song 1')).toBeTruthy();
    expect([...document.querySelectorAll('.results .chip')].map((c) => c.textContent)).toEqual(['Guitar', 'Guitar']);

    fireEvent.click(screen.getByRole('button', { name: 'Load more' }));
    expect(native.argsOf('search_chorus').at(-1)).toEqual({ query: ' metal ', page: 2, instrument: 'guitarcoop' });
    await act(async () => answers[2]!.resolve({ found: 3, data: [chart(3)] }));
    expect(screen.getByText('Song 3')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Load more' })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Apply' }));
    await act(async () => answers[3]!.reject(new Error('Service unavailable')));
    expect(screen.getByRole('alert').textContent).toBe('Service unavailable');
    expect(screen.getByText('Song 3')).toBeTruthy();
  });

  it('downloads through the queue and shows progress, then the chart as in the library', async () => {
    const download = deferred<Song>();
    const native = fakeNative({ md5s: ['md5-2'] }, {
      search_chorus: () => ({ found: 2, data: [chart(1, { artist: '<b>Band</b>' }), chart(2)] }),
      download_chart: () => download.promise,
      chorus_chart_source: () => 'harmonix',
      get_source_icon: () => ({ dataUrl: 'data:image/png;base64,AA==', title: 'Harmonix Music' }),
    });
    await openBrowse(native);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Skip video backgrounds' }));
    fireEvent.click(screen.getByRole('button', { name: 'Search' }));
    await screen.findByText('Song 1');
    expect(screen.getByText('✓ In library')).toBeTruthy();

    fireEvent.click(screen.getByText('Song 1'));
    const detail = within(document.querySelector('.detail') as HTMLElement);
    expect(detail.getByText('From Chorus Encore, chart #1')).toBeTruthy();
    expect(await detail.findByText('Harmonix Music (harmonix)')).toBeTruthy();

    fireEvent.click(results().getAllByRole('button', { name: 'Download' })[0]!);
    await waitFor(() =>
      expect(native.argsOf('download_chart')).toEqual([
        { md5: 'md5-1', filename: 'Band - Song 1 (Me)', destDir: '/songs', noVideo: true },
      ]),
    );
    await waitFor(() => expect(screen.getAllByText('...').length).toBeGreaterThan(0));
    act(() => native.events.dispatch('chorus-progress', { md5: 'md5-1', received: 25, total: 100, done: false }));
    expect(screen.getAllByText('25%').length).toBeGreaterThan(0);

    await act(async () => download.resolve(song({ path: '/songs/Band - Song 1 (Me).sng', name: 'Song 1' })));
    expect(screen.getAllByText('✓ In library')).toHaveLength(2);
    expect(detail.getByText('✓ Added to library')).toBeTruthy();
    expect(screen.getByRole('button', { name: /^Library/ }).textContent).toContain('1');
  });

  it('disables downloads without library folders', async () => {
    const native = fakeNative(
      { settings: { libraryPaths: [], downloadPath: null, previewVolume: 1 } },
      { search_chorus: () => ({ found: 1, data: [chart(1)] }) },
    );
    await openBrowse(native);
    expect(screen.getByText('Add a library folder (in Settings) to choose where downloaded charts are saved.')).toBeTruthy();
    expect(screen.getByRole('option', { name: 'Add a library folder first' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Search' }));
    expect(((await screen.findByText('Song 1')) && results().getAllByRole('button', { name: 'Download' })[0] as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('RhythmVerse view', () => {
  it('starts afresh on a source switch and offers Open for external pages', async () => {
    const native = fakeNative({}, {
      search_rhythmverse: () => ({
        total: 2,
        songs: [
          rvChart({}),
          rvChart({ fileId: 'f2', title: 'Folder', external: true, downloadUrl: 'https://drive.google.com/drive/folders/abc' }),
        ],
      }),
      open_url: () => null,
    });
    await openBrowse(native);
    fireEvent.click(screen.getByRole('button', { name: /Chorus Encore/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: /RhythmVerse/ }));
    fireEvent.change(screen.getByRole('combobox', { name: 'Genre' }), { target: { value: 'punk' } });
    fireEvent.change(screen.getByRole('spinbutton', { name: 'Year' }), { target: { value: '1999' } });
    fireEvent.click(screen.getByRole('button', { name: 'Apply' }));
    expect(native.argsOf('search_rhythmverse')).toEqual([
      { query: '', page: 1, instrument: '', year: '1999', genre: 'punk' },
    ]);
    await screen.findByText('Folder');
    fireEvent.click(screen.getByRole('button', { name: 'Open ↗' }));
    expect(native.argsOf('open_url')).toEqual([{ url: 'https://rhythmverse.co/song/f1' }]);

    fireEvent.click(screen.getByText('Folder'));
    expect(screen.getByText('Hosted externally, opens in your browser.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /preview/i })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: /RhythmVerse/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: /Chorus Encore/ }));
    fireEvent.click(screen.getByRole('button', { name: /Chorus Encore/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: /RhythmVerse/ }));
    expect(screen.getByRole('heading', { name: 'Browse RhythmVerse' })).toBeTruthy();
    expect((screen.getByRole('combobox', { name: 'Genre' }) as HTMLSelectElement).value).toBe('');
  });

  it('adds every returned song and marks the file as downloaded in this run', async () => {
    const old = song({ path: '/songs/pack|a', name: 'Old A' });
    const native = fakeNative({ songs: [old] }, {
      search_rhythmverse: () => ({ total: 1, songs: [rvChart({})] }),
      download_rhythmverse: () => [song({ path: '/songs/pack|a', name: 'New A' }), song({ path: '/songs/pack|b' })],
    });
    await openBrowse(native);
    fireEvent.click(screen.getByRole('button', { name: /Chorus Encore/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: /RhythmVerse/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Search' }));
    await screen.findByText('Title');
    fireEvent.click(results().getByRole('button', { name: 'Download' }));
    expect(await screen.findByText('✓ In library')).toBeTruthy();
    expect(native.argsOf('download_rhythmverse')).toEqual([
      { fileId: 'f1', downloadUrl: 'https://rhythmverse.co/download/f1', fileName: 'one.zip', destDir: '/songs' },
    ]);
    expect(screen.getByRole('button', { name: /^Library/ }).textContent).toContain('2');
  });

  it.each([
    [false, 'https://anything.example/x', true],
    [true, 'https://drive.google.com/file/d/AbC_-1/view', true],
    [true, 'https://drive.google.com/uc?export=download&id=AbC', true],
    [true, 'https://drive.google.com/drive/folders/AbC', false],
    [true, 'https://docs.google.com/uc?id=AbC', false],
    [true, 'https://WWW.DropBox.com/s/x/file.zip?dl=0', true],
    [true, 'https://www.mediafire.com/file/x/file.rar', true],
    [true, 'https://mega.nz/file/x', false],
    [true, 'not a link', false],
  ])('external %s %s downloadable: %s', (external, downloadUrl, expected) => {
    expect(isDownloadable(rvChart({ external, downloadUrl }))).toBe(expected);
  });
});
