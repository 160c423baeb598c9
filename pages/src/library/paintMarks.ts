import { useEffect, useRef } from 'react';

// Performance marks for measuring start-up in the real window: from the
// cached-songs answer to the first frame painted with table rows.
export const songsAnsweredMark = 'songs-answered';
export const tablePaintedMark = 'table-painted';

export function markSongsAnswered<T>(songs: T): T {
  performance.mark(songsAnsweredMark);
  return songs;
}

/** Marks once, after the first frame with rows has been painted (the second frame callback runs after it). */
export function useTablePaintedMark(hasRows: boolean) {
  const marked = useRef(false);
  useEffect(() => {
    if (!hasRows || marked.current) return;
    marked.current = true;
    requestAnimationFrame(() => requestAnimationFrame(() => performance.mark(tablePaintedMark)));
  }, [hasRows]);
}
