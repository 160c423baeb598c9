import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { useLayoutEffect } from 'react';
import { describe, expect, it, vi } from 'vitest';
import type { ChorusChart, RhythmVerseChart } from '../api';
import { fakeBridge } from '../test/fakeBridge';
import { song } from '../test/fakeNative';
import { DownloadsPanel } from './DownloadsPanel';
import { chorusFileName, chorusLabel, packDownload, rhythmVerseLabel, withSong, withSongs, type PageEffects } from './runs';
import { useDownloadQueue } from './useDownloadQueue';

/** A run that waits until the test settles it. */
function gate() {
  let settle: (error?: string) => void = () => {};
  let started = false;
  const run = () => {
    started = true;
    return new Promise<void>((resolve, reject) => {
      settle = (error) => (error === undefined ? resolve() : reject(new Error(error)));
    });
  };
  return {
    run,
    get started() {
      return started;
    },
    settle: (error?: string) => act(async () => settle(error)),
  };
}

function setup() {
  const bridge = fakeBridge({});
  const hook = renderHook(() => useDownloadQueue(bridge.api));
  return { bridge, hook, queue: () => hook.result.current };
}

const statuses = (items: ReadonlyArray<{ status: string }>) => items.map((item) => item.status);

describe('download queue', () => {
  it('runs three at a time, starting the rest in list order as slots free up', async () => {
    const { queue } = setup();
    const runs = [gate(), gate(), gate(), gate(), gate()];
    await act(async () => runs.forEach((g, i) => queue().enqueue({ source: 'chorus', key: `m${i}`, label: '', run: g.run })));
    expect(statuses(queue().items)).toEqual(['active', 'active', 'active', 'queued', 'queued']);
    expect(runs.map((g) => g.started)).toEqual([true, true, true, false, false]);

    await runs[1]!.settle();
    expect(statuses(queue().items)).toEqual(['active', 'done', 'active', 'active', 'queued']);
    expect(runs[3]!.started).toBe(true);

    await runs[0]!.settle('Connection reset');
    expect(statuses(queue().items)).toEqual(['error', 'done', 'active', 'active', 'active']);
    expect(queue().items[0]!.error).toBe('Connection reset');
    expect(queue().chorus.get('m0')).toMatchObject({ status: 'error', error: 'Connection reset' });
  });

  it('counts the limit across sources and ignores a second enqueue of a running key', async () => {
    const { queue } = setup();
    const a = gate();
    const b = gate();
    const c = gate();
    const twice = gate();
    await act(async () => {
      queue().enqueue({ source: 'chorus', key: 'k', label: 'A', run: a.run });
      queue().enqueue({ source: 'rhythmverse', key: 'k', label: 'B', run: b.run });
      queue().enqueue({ source: 'catalog', key: 'k', label: 'C', run: c.run });
      queue().enqueue({ source: 'catalog', key: 'k', label: 'C again', run: twice.run });
    });
    expect(queue().items.map((item) => item.id)).toEqual(['chorus:k', 'rhythmverse:k', 'catalog:k']);
    expect(twice.started).toBe(false);
  });

  it('retries in place with cleared error, progress and extracting flag', async () => {
    const { bridge, queue } = setup();
    const first = gate();
    const other = gate();
    await act(async () => {
      queue().enqueue({ source: 'rhythmverse', key: 'f1', label: 'One', run: first.run });
      queue().enqueue({ source: 'rhythmverse', key: 'f2', label: 'Two', run: other.run });
    });
    act(() => {
      bridge.events.dispatch('rv-progress', { fileId: 'f1', received: 50, total: 100, done: false, extracting: false });
      bridge.events.dispatch('rv-progress', { fileId: 'f1', received: 0, total: 0, done: false, extracting: true });
    });
    expect(queue().rhythmverse.get('f1')).toMatchObject({ received: 50, total: 100, extracting: true });
    await first.settle('Archive is damaged');

    const retry = gate();
    await act(async () => queue().enqueue({ source: 'rhythmverse', key: 'f1', label: 'One', run: retry.run }));
    expect(queue().items.map((item) => item.key)).toEqual(['f1', 'f2']);
    expect(queue().items[0]).toMatchObject({ status: 'active', received: 0, total: 0, extracting: false, error: '' });
    expect(retry.started).toBe(true);
  });

  it('starts a run once when it returns between a commit and the effects of that commit', async () => {
    const bridge = fakeBridge({});
    let runs = 0;
    let settle = () => {};
    const run = () => {
      runs += 1;
      return new Promise<void>((resolve) => {
        settle = resolve;
      });
    };
    const hook = renderHook(() => {
      const queue = useDownloadQueue(bridge.api);
      // The command answers while its last progress event is being committed.
      useLayoutEffect(() => {
        if (queue.items[0]?.received === 5) settle();
      });
      return queue;
    });
    await act(async () => hook.result.current.enqueue({ source: 'chorus', key: 'm', label: '', run }));
    // React's own scheduling, as in the window: act would run the effects at once.
    const actEnvironment = Reflect.get(globalThis, 'IS_REACT_ACT_ENVIRONMENT');
    Reflect.set(globalThis, 'IS_REACT_ACT_ENVIRONMENT', false);
    try {
      bridge.events.dispatch('chorus-progress', { md5: 'm', received: 5, total: 10, done: true });
      await vi.waitFor(() => expect(hook.result.current.items[0]?.status).toBe('done'));
      await new Promise((resolve) => setTimeout(resolve, 20));
    } finally {
      Reflect.set(globalThis, 'IS_REACT_ACT_ENVIRONMENT', actEnvironment);
    }
    expect(runs).toBe(1);
  });

  it('matches events by md5, file id and pack name, and ignores unknown keys', async () => {
    const { bridge, queue } = setup();
    await act(async () => {
      queue().enqueue({ source: 'chorus', key: 'abc', label: '', run: gate().run });
      queue().enqueue({ source: 'catalog', key: 'Pack', label: '', run: gate().run });
    });
    const before = queue().items;
    act(() => {
      bridge.events.dispatch('chorus-progress', { md5: 'zzz', received: 1, total: 2, done: false });
      bridge.events.dispatch('rv-progress', { fileId: 'abc', received: 1, total: 2, done: false, extracting: false });
    });
    expect(queue().items).toBe(before);
    act(() => {
      bridge.events.dispatch('chorus-progress', { md5: 'abc', received: 10, total: 40, done: false });
      bridge.events.dispatch('catalog-progress', { key: 'Pack', received: 7, total: 0, done: false, extracting: false });
    });
    expect(queue().chorus.get('abc')).toMatchObject({ received: 10, total: 40 });
    expect(queue().catalog.get('Pack')).toMatchObject({ received: 7, total: 0 });
  });
});

describe('downloads panel', () => {
  it('shows the states, and Clear finished keeps running items only', async () => {
    function Harness() {
      const queue = useDownloadQueue(bridge.api);
      harness = queue;
      return <DownloadsPanel items={queue.items} onClearFinished={queue.clearFinished} />;
    }
    const bridge = fakeBridge({});
    let harness: ReturnType<typeof useDownloadQueue> | null = null;
    const runs = [gate(), gate(), gate(), gate()];
    render(<Harness />);
    expect(screen.queryByRole('region', { name: 'Downloads' })).toBeNull();
    await act(async () =>
      runs.forEach((g, i) => harness!.enqueue({ source: 'chorus', key: `m${i}`, label: i === 0 ? '' : `Song ${i}`, run: g.run })),
    );
    expect(screen.getByText('3 active, 1 queued')).toBeTruthy();
    expect(screen.getByText('m0')).toBeTruthy();
    expect(screen.getAllByText('...')).toHaveLength(3);
    expect(screen.getByText('Queued')).toBeTruthy();

    await runs[0]!.settle();
    await runs[1]!.settle('Not found');
    expect(screen.getByText('Done')).toBeTruthy();
    expect(screen.getByText('Failed')).toBeTruthy();
    expect(screen.getByText('Not found')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Clear finished' }));
    expect(screen.queryByText('Done')).toBeNull();
    expect(screen.getByText('2 active')).toBeTruthy();
    // The head toggles the list; the link does not.
    expect(screen.getByText('Song 2')).toBeTruthy();
    fireEvent.click(screen.getByText('Downloads'));
    expect(screen.queryByText('Song 2')).toBeNull();

    await runs[2]!.settle();
    await runs[3]!.settle();
    fireEvent.click(screen.getByRole('button', { name: 'Clear finished' }));
    expect(screen.queryByRole('region', { name: 'Downloads' })).toBeNull();
  });
});

describe('download requests', () => {
  it('names Chorus Encore files and labels from tag-free parts', () => {
    const chart = (fields: Partial<ChorusChart>): ChorusChart => ({ chartId: 1, md5: 'x', ...fields });
    expect(chorusFileName(chart({ artist: ' <b>Band</b> ', name: 'Song', charter: '<color=red>Me</color>' }))).toBe(
      'Band - Song (Me)',
    );
    expect(chorusFileName(chart({ name: '  ' }))).toBe('Unknown');
    expect(chorusLabel(chart({ name: 'Song' }))).toBe(' - Song');
    const rv = { fileId: 'f', fileName: 'file.zip', downloadUrl: '', external: false };
    expect(rhythmVerseLabel({ ...rv } as RhythmVerseChart)).toBe('file.zip');
    expect(rhythmVerseLabel({ ...rv, artist: 'A', title: 'T' } as RhythmVerseChart)).toBe('A - T');
  });

  it('replaces songs with the same ids', () => {
    const a = song({ path: '/a' });
    const b = song({ path: '/b' });
    const newA = song({ path: '/a', name: 'new' });
    const c = song({ path: '/c' });
    expect(withSongs([a, b], [newA, c]).map((s) => [s.id, s.name])).toEqual([
      ['/b', ''],
      ['/a', 'new'],
      ['/c', ''],
    ]);
    expect(withSong([a, b], newA).map((s) => s.name)).toEqual(['new', '']);
  });

  it.each([
    [{ songsAdded: 0, openInBrowser: 'https://mega.nz/x', note: null }, 'Opened "Pack" in your browser', 0],
    [{ songsAdded: 3, openInBrowser: 'https://mega.nz/x', note: 'MEGA links open in the browser' }, 'MEGA links open in the browser', 0],
    [{ songsAdded: 0, openInBrowser: null, note: null }, 'Added 0 song(s) from "Pack"', 0],
    [{ songsAdded: 4, openInBrowser: null, note: null }, 'Added 4 song(s) from "Pack"', 1],
  ])('finishes a pack download answering %j', async (result, notice, reloads) => {
    const bridge = fakeBridge({ download_setlist_pack: () => result });
    const page: PageEffects = {
      updateSongs: vi.fn(),
      addDownloadedMd5: vi.fn(),
      addDownloadedFileId: vi.fn(),
      reloadSongs: vi.fn(async () => {}),
      notice: vi.fn(),
      openInBrowser: vi.fn(),
    };
    await packDownload(bridge.api, page, { name: 'Pack', url: 'https://x/p.zip' }, '/songs').run();
    expect(page.notice).toHaveBeenCalledWith(notice);
    expect(page.reloadSongs).toHaveBeenCalledTimes(reloads);
    expect(vi.mocked(page.openInBrowser).mock.calls).toEqual(result.openInBrowser ? [[result.openInBrowser]] : []);
  });
});
