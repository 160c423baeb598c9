// The one page-side download queue: pure operations on the item list. The
// hook in useDownloadQueue.ts starts the runs; the native side knows nothing
// of the queue and only tags its progress events with the item's key.

export type DownloadSource = 'chorus' | 'rhythmverse' | 'catalog';
export type DownloadStatus = 'queued' | 'active' | 'done' | 'error';

export interface QueueItem {
  id: string;
  source: DownloadSource;
  key: string;
  label: string;
  status: DownloadStatus;
  received: number;
  total: number;
  extracting: boolean;
  error: string;
  run: () => Promise<void>;
}

export interface DownloadRequest {
  source: DownloadSource;
  key: string;
  label: string;
  run: () => Promise<void>;
}

/** What a view needs to know of one of its downloads. */
export type DownloadState = Pick<QueueItem, 'status' | 'received' | 'total' | 'error' | 'extracting'>;

export const maxActive = 3;

export const itemId = (source: DownloadSource, key: string) => `${source}:${key}`;

const inProgress = (item: QueueItem) => item.status === 'queued' || item.status === 'active';

/**
 * Adds the item, or restarts a finished or failed one in its old place.
 * The same list comes back when the id is already queued or running, so one
 * chart is never downloaded twice at once.
 */
export function enqueue(items: readonly QueueItem[], request: DownloadRequest): readonly QueueItem[] {
  const id = itemId(request.source, request.key);
  const at = items.findIndex((item) => item.id === id);
  if (at >= 0 && inProgress(items[at]!)) return items;
  const fresh: QueueItem = {
    ...request,
    id,
    status: 'queued',
    received: 0,
    total: 0,
    extracting: false,
    error: '',
  };
  if (at < 0) return [...items, fresh];
  return items.map((item, i) => (i === at ? fresh : item));
}

/** Turns the first queued items, in list order, into active ones while slots are free. */
export function pump(items: readonly QueueItem[]): readonly QueueItem[] {
  let free = maxActive - items.filter((item) => item.status === 'active').length;
  if (free <= 0) return items;
  let changed = false;
  const next = items.map((item) => {
    if (free > 0 && item.status === 'queued') {
      free -= 1;
      changed = true;
      return { ...item, status: 'active' as const };
    }
    return item;
  });
  return changed ? next : items;
}

export function finish(items: readonly QueueItem[], id: string, error: string | null): readonly QueueItem[] {
  return items.map((item) =>
    item.id === id ? { ...item, status: error === null ? ('done' as const) : ('error' as const), error: error ?? '' } : item,
  );
}

export interface Progress {
  received: number;
  total: number;
  /** Only RhythmVerse and catalog downloads report unpacking. */
  extracting?: boolean;
}

/** Applies a progress event to the matching item, whatever its status; unknown keys change nothing. */
export function applyProgress(
  items: readonly QueueItem[],
  source: DownloadSource,
  key: string,
  progress: Progress,
): readonly QueueItem[] {
  const id = itemId(source, key);
  if (!items.some((item) => item.id === id)) return items;
  return items.map((item) => {
    if (item.id !== id) return item;
    if (progress.extracting) return { ...item, extracting: true };
    return { ...item, received: progress.received, total: progress.total };
  });
}

export function clearFinished(items: readonly QueueItem[]): readonly QueueItem[] {
  return items.filter(inProgress);
}

export function sourceStates(items: readonly QueueItem[], source: DownloadSource): ReadonlyMap<string, DownloadState> {
  const states = new Map<string, DownloadState>();
  for (const { source: s, key, status, received, total, error, extracting } of items) {
    if (s === source) states.set(key, { status, received, total, error, extracting });
  }
  return states;
}

/** Whole percent, or null while the size is unknown. */
export function percentOf(state: Pick<DownloadState, 'received' | 'total'>): number | null {
  return state.total > 0 ? Math.round((state.received / state.total) * 100) : null;
}
