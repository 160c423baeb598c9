import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { PreviewAudio } from '../api';
import { startGraph, stopGraph, type PreviewGraph } from './graph';

/** One playback lasts at most this long. */
const playbackLimitMs = 30_000;

export interface PreviewPlayer {
  playing: boolean;
  loading: boolean;
  noAudio: boolean;
  toggle: () => void;
}

interface Playback {
  graph: PreviewGraph;
  context: AudioContext;
  timer: ReturnType<typeof setTimeout>;
}

async function decodeAll(context: AudioContext, urls: readonly string[]): Promise<AudioBuffer[]> {
  return Promise.all(
    urls.map(async (url) => {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`Fetching preview audio failed with ${response.status}`);
      return context.decodeAudioData(await response.arrayBuffer());
    }),
  );
}

/**
 * Plays the audio a loader answers. A change of the reset key (another song)
 * stops playback and drops any answer still on its way.
 */
export function usePreviewPlayer(
  loader: () => Promise<PreviewAudio>,
  volume: number,
  resetKey: string,
): PreviewPlayer {
  const [playing, setPlaying] = useState(false);
  const [loading, setLoading] = useState(false);
  const [noAudio, setNoAudio] = useState(false);
  const playback = useRef<Playback | null>(null);
  const busy = useRef(false);
  // Bumped by every reset; an attempt that sees another value is stale.
  const generation = useRef(0);
  const volumeRef = useRef(volume);
  useLayoutEffect(() => {
    volumeRef.current = volume;
  }, [volume]);

  const stop = useCallback(() => {
    const current = playback.current;
    if (!current) return;
    playback.current = null;
    clearTimeout(current.timer);
    stopGraph(current.graph);
    current.context.close().catch(() => {});
    setPlaying(false);
  }, []);

  useEffect(() => {
    generation.current += 1;
    busy.current = false;
    stop();
    // A new key resets what the button shows along with the playback the effect ends.
    // eslint-disable-next-line react-hooks/set-state-in-effect -- paired with stopping the audio above
    setLoading(false);
    setNoAudio(false);
  }, [resetKey, stop]);

  // Closing the panel ends playback and makes pending answers stale.
  useEffect(
    () => () => {
      generation.current += 1;
      stop();
    },
    [stop],
  );

  useEffect(() => {
    const current = playback.current;
    if (current) current.graph.gain.gain.setTargetAtTime(volume, current.context.currentTime, 0.01);
  }, [volume]);

  const play = useCallback(async () => {
    const attempt = generation.current;
    const stale = () => attempt !== generation.current;
    busy.current = true;
    setLoading(true);
    setNoAudio(false);
    let context: AudioContext | null = null;
    try {
      const { urls, offsetMs } = await loader();
      if (stale()) return;
      if (urls.length === 0) {
        setNoAudio(true);
        return;
      }
      context = new AudioContext();
      await context.resume();
      const buffers = await decodeAll(context, urls);
      if (stale()) {
        context.close().catch(() => {});
        return;
      }
      const graph = startGraph(context, buffers, offsetMs, volumeRef.current);
      const timer = setTimeout(stop, playbackLimitMs);
      graph.sources[0]!.onended = stop;
      playback.current = { graph, context, timer };
      setPlaying(true);
    } catch (error) {
      context?.close().catch(() => {});
      if (stale()) return;
      console.error('Preview failed', error);
      stop();
      setNoAudio(true);
    } finally {
      if (!stale()) {
        busy.current = false;
        setLoading(false);
      }
    }
  }, [loader, stop]);

  const toggle = useCallback(() => {
    if (playback.current) stop();
    else if (!busy.current) void play();
  }, [play, stop]);

  return { playing, loading, noAudio, toggle };
}
