import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Api } from '../api';
import {
  applyProgress,
  clearFinished,
  enqueue as enqueueItem,
  finish,
  itemId,
  pump,
  sourceStates,
  type DownloadRequest,
  type QueueItem,
} from './queue';

export type DownloadQueue = ReturnType<typeof useDownloadQueue>;

/** The queue's page state: at most three runs at once, progress from the native side's events. */
export function useDownloadQueue(api: Pick<Api, 'listen'>) {
  const [items, setItems] = useState<readonly QueueItem[]>([]);
  // Ids whose run has begun; an id leaves only when enqueue restarts it. Keeping
  // it after the run returns matters: the effect may still see a commit in
  // which the item was active, and would otherwise start it a second time.
  const started = useRef(new Set<string>());

  useEffect(() => {
    const stops = [
      api.listen('chorus-progress', (p) =>
        setItems((list) => applyProgress(list, 'chorus', p.md5, { received: p.received, total: p.total })),
      ),
      api.listen('rv-progress', (p) => setItems((list) => applyProgress(list, 'rhythmverse', p.fileId, p))),
      api.listen('catalog-progress', (p) => setItems((list) => applyProgress(list, 'catalog', p.key, p))),
    ];
    return () => stops.forEach((stop) => stop());
  }, [api]);

  useEffect(() => {
    for (const item of items) {
      if (item.status !== 'active' || started.current.has(item.id)) continue;
      started.current.add(item.id);
      const end = (error: string | null) => setItems((list) => pump(finish(list, item.id, error)));
      // A run that throws synchronously fails like one that rejects.
      Promise.resolve()
        .then(item.run)
        .then(
          () => end(null),
          (error: unknown) => end(error instanceof Error ? error.message : String(error)),
        );
    }
  }, [items]);

  const enqueue = useCallback((request: DownloadRequest) => {
    setItems((list) => {
      const next = enqueueItem(list, request);
      if (next === list) return list;
      started.current.delete(itemId(request.source, request.key));
      return pump(next);
    });
  }, []);

  const clear = useCallback(() => setItems(clearFinished), []);

  const chorus = useMemo(() => sourceStates(items, 'chorus'), [items]);
  const rhythmverse = useMemo(() => sourceStates(items, 'rhythmverse'), [items]);
  const catalog = useMemo(() => sourceStates(items, 'catalog'), [items]);

  return { items, enqueue, clearFinished: clear, chorus, rhythmverse, catalog };
}
