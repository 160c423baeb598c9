import type { Api, SourceIcon } from '../api';

export type IconCache = (key: string) => Promise<SourceIcon | null>;

/** Each icon key is asked once for the life of the page; failures are kept as no icon. */
export function createIconCache(api: Pick<Api, 'getSourceIcon'>): IconCache {
  const answers = new Map<string, Promise<SourceIcon | null>>();
  return (key) => {
    let answer = answers.get(key);
    if (answer === undefined) {
      answer = api.getSourceIcon(key).catch(() => null);
      answers.set(key, answer);
    }
    return answer;
  };
}
