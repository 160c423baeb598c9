import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PreviewAudio } from '../api';
import { startGraph } from './graph';
import { usePreviewPlayer } from './usePreviewPlayer';

/** Just enough of Web Audio to see how a preview is wired. */
class FakeNode {
  connections: Array<[FakeNode | object, number | undefined, number | undefined]> = [];
  disconnect = vi.fn();
  connect(target: FakeNode | object, output?: number, input?: number) {
    this.connections.push([target, output, input]);
  }
}

class FakeSource extends FakeNode {
  buffer: { numberOfChannels: number; duration: number } | null = null;
  onended: (() => void) | null = null;
  started: [number, number] | null = null;
  stop = vi.fn();
  start(when: number, offset: number) {
    this.started = [when, offset];
  }
}

class FakeContext {
  static created: FakeContext[] = [];
  currentTime = 5;
  destination = { name: 'speakers' };
  gains: Array<FakeNode & { gain: { value: number; setTargetAtTime: ReturnType<typeof vi.fn> } }> = [];
  sources: FakeSource[] = [];
  resume = vi.fn(async () => {});
  close = vi.fn(async () => {});
  constructor() {
    FakeContext.created.push(this);
  }
  decodeAudioData = vi.fn(async (bytes: ArrayBuffer) => {
    const [channels, duration] = new Uint8Array(bytes);
    return { numberOfChannels: channels!, duration: duration! };
  });
  createGain() {
    const gain = Object.assign(new FakeNode(), { gain: { value: 1, setTargetAtTime: vi.fn() } });
    this.gains.push(gain);
    return gain;
  }
  createBufferSource() {
    const source = new FakeSource();
    this.sources.push(source);
    return source;
  }
  createChannelSplitter() {
    return new FakeNode();
  }
  createChannelMerger() {
    return new FakeNode();
  }
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.restoreAllMocks();
  FakeContext.created = [];
});

describe('startGraph', () => {
  it('starts every stem together at the offset, or from its start when shorter, splitting multichannel stems', () => {
    const context = new FakeContext();
    const stereo = { numberOfChannels: 2, duration: 30 };
    const shortMono = { numberOfChannels: 1, duration: 1.5 };
    const sixChannels = { numberOfChannels: 6, duration: 30 };
    const graph = startGraph(context as unknown as BaseAudioContext, [stereo, shortMono, sixChannels] as AudioBuffer[], 2000, 0.4);

    const [gain] = context.gains;
    expect(gain!.gain.value).toBe(0.4);
    expect(gain!.connections).toEqual([[context.destination, undefined, undefined]]);
    expect(context.sources.map((s) => s.started)).toEqual([
      [5.08, 2],
      [5.08, 0],
      [5.08, 2],
    ]);
    expect(context.sources[0]!.connections[0]![0]).toBe(gain);
    const [splitter, merger] = graph.routing as unknown as FakeNode[];
    expect(context.sources[2]!.connections).toEqual([[splitter, undefined, undefined]]);
    expect(splitter!.connections.map(([target, from, to]) => [target === merger, from, to])).toEqual([
      [true, 0, 0],
      [true, 1, 1],
      [true, 2, 0],
      [true, 3, 1],
      [true, 4, 0],
      [true, 5, 1],
    ]);
    expect(merger!.connections).toEqual([[gain, undefined, undefined]]);
  });
});

function deferred<T>() {
  let resolve: (value: T) => void = () => {};
  let reject: (error: Error) => void = () => {};
  const promise = new Promise<T>((ok, bad) => {
    resolve = ok;
    reject = bad;
  });
  return { promise, resolve, reject };
}

function stubAudio() {
  vi.stubGlobal('AudioContext', FakeContext);
  // Each fake file holds its channel count and duration in its first two bytes.
  vi.stubGlobal('fetch', async (url: string) => new Response(new Uint8Array(url.slice(-2).split('').map(Number))));
}

describe('usePreviewPlayer', () => {
  it('drops an answer that arrives after the reset key changed', async () => {
    stubAudio();
    const answer = deferred<PreviewAudio>();
    const { result, rerender } = renderHook(({ key }) => usePreviewPlayer(() => answer.promise, 1, key), {
      initialProps: { key: '/songs/a' },
    });
    act(() => result.current.toggle());
    expect(result.current.loading).toBe(true);

    rerender({ key: '/songs/b' });
    expect(result.current.loading).toBe(false);
    await act(async () => answer.resolve({ urls: ['data:audio/ogg;base64,x29'], offsetMs: 0 }));
    expect(FakeContext.created).toHaveLength(0);
    expect(result.current).toMatchObject({ playing: false, loading: false, noAudio: false });
  });

  it.each([
    ['no files', async () => ({ urls: [], offsetMs: 0 })],
    [
      'a failing loader',
      async () => {
        throw new Error('gone');
      },
    ],
  ])('has no audio with %s', async (_, loader) => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { result } = renderHook(() => usePreviewPlayer(loader, 1, '/songs/a'));
    await act(async () => result.current.toggle());
    expect(result.current).toMatchObject({ playing: false, loading: false, noAudio: true });
    consoleError.mockRestore();
  });

  it('plays, follows the volume and stops after thirty seconds', async () => {
    stubAudio();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const loader = async () => ({ urls: ['data:audio/ogg;base64,x29', 'data:audio/ogg;base64,x19'], offsetMs: 1000 });
    const { result, rerender } = renderHook(({ volume }) => usePreviewPlayer(loader, volume, '/songs/a'), {
      initialProps: { volume: 0.8 },
    });
    await act(async () => result.current.toggle());
    expect(result.current.playing).toBe(true);
    const [context] = FakeContext.created;
    expect(context!.sources.map((s) => s.started)).toEqual([
      [5.08, 1],
      [5.08, 1],
    ]);

    rerender({ volume: 0.3 });
    expect(context!.gains[0]!.gain.setTargetAtTime).toHaveBeenCalledWith(0.3, 5, 0.01);

    act(() => vi.advanceTimersByTime(30_000));
    expect(result.current.playing).toBe(false);
    expect(context!.close).toHaveBeenCalled();
    expect(context!.sources.every((s) => s.stop.mock.calls.length === 1)).toBe(true);
  });
});
