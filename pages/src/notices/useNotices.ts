import { useCallback, useRef, useState } from 'react';
import { withNotice, withoutNotice, type ErrorNotice } from './notices';

const statusMs = 3500;

export interface Notices {
  /** The passing status line, or null. */
  status: string | null;
  errors: ErrorNotice[];
  /** Shows a short status that clears itself. */
  raise: (text: string) => void;
  /** Shows a failure until dismissed; `retry` adds a "Try again" button. */
  fail: (text: string, retry?: () => void) => void;
  dismiss: (id: number) => void;
}

export function useNotices(): Notices {
  const [status, setStatus] = useState<string | null>(null);
  const [errors, setErrors] = useState<ErrorNotice[]>([]);
  const nextId = useRef(1);

  const raise = useCallback((text: string) => {
    setStatus(text);
    // Earlier schedules stay: each clears the area when its time is up.
    setTimeout(() => setStatus(null), statusMs);
  }, []);

  const fail = useCallback((text: string, retry?: () => void) => {
    const id = nextId.current++;
    setErrors((list) => withNotice(list, { id, text, ...(retry ? { retry } : {}) }));
  }, []);

  const dismiss = useCallback((id: number) => setErrors((list) => withoutNotice(list, id)), []);

  return { status, errors, raise, fail, dismiss };
}
