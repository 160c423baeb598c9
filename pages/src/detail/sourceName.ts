import type { SourceIcon } from '../api';

/** "{title} ({key})" when the icon's title says more than its key, else the key. */
export function sourceName(icon: string, answer: SourceIcon | null): string {
  const title = answer?.title ?? '';
  if (title === '' || title.toLowerCase() === icon.toLowerCase()) return icon;
  return `${title} (${icon})`;
}
