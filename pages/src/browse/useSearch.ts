import { useRef, useState } from 'react';

export interface SearchPage<T> {
  count: number;
  items: T[];
}

/**
 * Paged search state. Only the newest request may change the results, the
 * error or the searching flag: older answers, failures included, are dropped.
 */
export function useSearch<T>(fetchPage: (page: number) => Promise<SearchPage<T>>) {
  const [results, setResults] = useState<T[]>([]);
  const [count, setCount] = useState(0);
  const [page, setPage] = useState(0);
  const [searching, setSearching] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [searched, setSearched] = useState(false);
  const counter = useRef(0);

  const run = async (more: boolean) => {
    counter.current += 1;
    const request = counter.current;
    const wanted = more ? page + 1 : 1;
    setSearching(true);
    setError(null);
    setSearched(true);
    try {
      const answer = await fetchPage(wanted);
      if (request !== counter.current) return;
      setCount(answer.count);
      setPage(wanted);
      setResults((list) => (more ? [...list, ...answer.items] : answer.items));
    } catch (failure) {
      if (request === counter.current) setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      if (request === counter.current) setSearching(false);
    }
  };

  return {
    results,
    count,
    searching,
    error,
    searched,
    search: () => void run(false),
    loadMore: () => void run(true),
    hasMore: results.length < count,
  };
}
