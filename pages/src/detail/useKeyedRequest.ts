import { useEffect, useState } from 'react';

/**
 * The answer of a request made for one key (a song, an icon). An answer that
 * arrives after the key changed is dropped; a failure leaves no answer.
 */
export function useKeyedRequest<T>(key: string | null, request: (key: string) => Promise<T>): T | null {
  const [answer, setAnswer] = useState<{ key: string; value: T } | null>(null);
  useEffect(() => {
    if (key === null) return undefined;
    let current = true;
    request(key).then(
      (value) => {
        if (current) setAnswer({ key, value });
      },
      () => {},
    );
    return () => {
      current = false;
    };
    // Once per key: the request made for a key is the one of the render that brought it.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see above
  }, [key]);
  return answer !== null && answer.key === key ? answer.value : null;
}
