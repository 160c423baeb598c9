// The playback graph of one preview: every decoded stem starts at the same
// moment, mixed through one gain node.

/** Lead time so that all sources are scheduled before the common start. */
const startLead = 0.08;

export interface PreviewGraph {
  context: BaseAudioContext;
  gain: GainNode;
  sources: AudioBufferSourceNode[];
  /** Splitters and mergers of stems with more than two channels. */
  routing: AudioNode[];
}

/** Where one stem starts: at the offset while it lies inside the stem, else at its beginning. */
export function stemOffset(offsetMs: number, duration: number): number {
  const offset = offsetMs / 1000;
  return offset > 0 && offset < duration ? offset : 0;
}

export function startGraph(
  context: BaseAudioContext,
  buffers: readonly AudioBuffer[],
  offsetMs: number,
  volume: number,
): PreviewGraph {
  const gain = context.createGain();
  gain.gain.value = volume;
  gain.connect(context.destination);
  const routing: AudioNode[] = [];
  const startAt = context.currentTime + startLead;
  const sources = buffers.map((buffer) => {
    const source = context.createBufferSource();
    source.buffer = buffer;
    const channels = buffer.numberOfChannels;
    if (channels <= 2) {
      source.connect(gain);
    } else {
      // Multichannel stems: even channels to the left, odd ones to the right.
      const splitter = context.createChannelSplitter(channels);
      const merger = context.createChannelMerger(2);
      source.connect(splitter);
      for (let channel = 0; channel < channels; channel++) splitter.connect(merger, channel, channel % 2);
      merger.connect(gain);
      routing.push(splitter, merger);
    }
    source.start(startAt, stemOffset(offsetMs, buffer.duration));
    return source;
  });
  return { context, gain, sources, routing };
}

export function stopGraph(graph: PreviewGraph): void {
  for (const source of graph.sources) {
    source.onended = null;
    try {
      source.stop();
    } catch {
      // Already stopped.
    }
    source.disconnect();
  }
  graph.routing.forEach((node) => node.disconnect());
  graph.gain.disconnect();
}
