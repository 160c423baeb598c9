import { useCallback, useEffect, useState } from 'react';
import type { Api } from './api';
import { failureText } from './notices/notices';
import { loadInitialState, type InitialState } from './startup';

/**
 * The start-up load: `apply` takes its answer once. A failure is kept as a
 * text for the loading screen; `retry` loads again.
 */
export function useStartup(api: Api, apply: (initial: InitialState) => void) {
  const [loaded, setLoaded] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [stateNotices, setStateNotices] = useState<string[]>([]);

  useEffect(() => {
    let current = true;
    loadInitialState(api).then(
      (initial) => {
        if (!current) return;
        apply(initial);
        setLoaded(true);
        api.takeStateNotices().then(
          (texts) => current && setStateNotices(texts),
          // Not asked for by the user; the files themselves still work.
          (failure: unknown) => console.error('Failed to ask for state file notices', failure),
        );
      },
      (failure: unknown) => {
        if (current)
          setError(failureText('The library could not be loaded', failure, 'Try again; if it keeps failing, restart Brevanta.'));
      },
    );
    return () => {
      current = false;
    };
  }, [api, apply, attempt]);

  const retry = useCallback(() => {
    setError(null);
    setAttempt((n) => n + 1);
  }, []);

  const dismissStateNotice = useCallback((text: string) => setStateNotices((texts) => texts.filter((t) => t !== text)), []);

  return { loaded, error, retry, stateNotices, dismissStateNotice };
}
