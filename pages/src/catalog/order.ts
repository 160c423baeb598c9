// Catalog order and link kinds.
import type { CatalogEntry } from '../api';
import { collator } from '../library/collate';
import type { CatalogSource } from '../browse/SourceSelector';

const months = [
  'january',
  'february',
  'march',
  'april',
  'may',
  'june',
  'july',
  'august',
  'september',
  'october',
  'november',
  'december',
];
const monthPattern = new RegExp(`^(${months.join('|')})\\s+(\\d{4})`, 'i');
const quarterPattern = /^q([1-4])\s+(\d{4})/i;

/** year × 100 + month, a quarter counting as its first month; 0 for names without a date. */
export function cscDateKey(name: string): number {
  const month = monthPattern.exec(name);
  if (month) return Number(month[2]) * 100 + months.indexOf(month[1]!.toLowerCase()) + 1;
  const quarter = quarterPattern.exec(name);
  if (quarter) return Number(quarter[2]) * 100 + Number(quarter[1]) * 3 - 2;
  return 0;
}

/** The entries whose name holds the filter, in the source's order. */
export function catalogOrder(entries: readonly CatalogEntry[], source: CatalogSource, filter: string): CatalogEntry[] {
  const needle = filter.trim().toLowerCase();
  const shown = entries.filter((entry) => entry.name.toLowerCase().includes(needle));
  if (source === 'community') return shown.sort((a, b) => collator.compare(a.name, b.name));
  if (source === 'csc') {
    // Array sort is stable: equal keys keep their stored order.
    const keys = new Map(shown.map((entry) => [entry, cscDateKey(entry.name)]));
    return shown.sort((a, b) => keys.get(b)! - keys.get(a)!);
  }
  return shown;
}

function hostOf(url: string): string | null {
  try {
    return new URL(url).hostname;
  } catch {
    return null;
  }
}

const onHost = (host: string, domains: readonly string[]) => domains.some((d) => host === d || host.endsWith(`.${d}`));

/** Whether a pack link is downloaded in the window or opened in the browser. */
export function linkKind(url: string): 'download' | 'open' {
  const link = url.toLowerCase();
  const host = hostOf(link);
  if (host !== null && onHost(host, ['mega.nz', 'mega.co.nz', 'mega.io'])) return 'open';
  if (host !== null && onHost(host, ['drive.google.com', 'docs.google.com', 'drive.usercontent.google.com', 'mediafire.com'])) {
    return 'download';
  }
  const bare = link.split(/[?#]/, 1)[0]!;
  return ['.zip', '.sng', '.7z', '.rar'].some((ext) => bare.endsWith(ext)) ? 'download' : 'open';
}
