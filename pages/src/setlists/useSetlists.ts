import { useCallback, useMemo, useRef, useState } from 'react';
import type { Api, Setlist } from '../api';
import { failureText } from '../notices/notices';
import type { Notices } from '../notices/useNotices';

/**
 * The setlists the page shows. A change shows at once; when its save fails
 * the page goes back to what the native side last stored, unless a later
 * change is already on its way (its own save decides then).
 */
export function useSetlists(api: Api, notices: Notices) {
  const [setlists, setShown] = useState<Setlist[]>([]);
  // Multi-step flows read the latest list, not that of the render that started them.
  const latest = useRef<Setlist[]>([]);
  const stored = useRef<Setlist[]>([]);
  const { fail } = notices;

  const show = useCallback((next: Setlist[]) => {
    latest.current = next;
    setShown(next);
  }, []);

  /** Takes a list the native side holds already (start-up, import, deletions). */
  const takeStored = useCallback(
    (change: (list: Setlist[]) => Setlist[]) => {
      stored.current = change(stored.current);
      show(change(latest.current));
    },
    [show],
  );

  /** Saves the whole list; true when the native side stored it. */
  const save = useMemo(() => {
    const attempt = async (next: Setlist[]): Promise<boolean> => {
      show(next);
      try {
        await api.saveSetlists(next);
        stored.current = next;
        return true;
      } catch (error) {
        if (latest.current === next) show(stored.current);
        fail(
          failureText('Could not save your setlists', error, 'The last change was undone; try again.'),
          () => void attempt(next),
        );
        return false;
      }
    };
    return attempt;
  }, [api, fail, show]);

  const current = useCallback(() => latest.current, []);

  return { setlists, current, save, takeStored };
}
