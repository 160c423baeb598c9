// Small formatters shared by the views.

/** Milliseconds as m:ss or h:mm:ss; "-" when missing or not above 0. */
export function formatDuration(ms: number | null | undefined): string {
  if (ms == null || !(ms > 0)) return '-';
  const total = Math.round(ms / 1000);
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const seconds = String(total % 60).padStart(2, '0');
  if (hours > 0) return `${hours}:${String(minutes).padStart(2, '0')}:${seconds}`;
  return `${minutes}:${seconds}`;
}

const sizeUnits = ['B', 'KB', 'MB', 'GB', 'TB'];

/** Bytes in binary units with one decimal below 10; "-" when missing or 0. */
export function formatSize(bytes: number | null | undefined): string {
  if (!bytes) return '-';
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < sizeUnits.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const number = value < 10 && unit > 0 ? value.toFixed(1) : String(Math.round(value));
  return `${number} ${sizeUnits[unit]}`;
}

const formatLabels: Record<string, string> = { Chart: 'Chart', Midi: 'MIDI', Sng: 'SNG', Con: 'CON' };

export function formatLabel(format: string): string {
  return Object.hasOwn(formatLabels, format) ? formatLabels[format]! : '-';
}

/** "1987" gives "1980s"; a year that does not start with a number above 0 gives "". */
export function decadeOf(year: string): string {
  const value = Number.parseInt(year, 10);
  if (!(value > 0)) return '';
  return `${value - (value % 10)}s`;
}

/** A count grouped by thousands in the user's locale. */
export function formatCount(count: number): string {
  return count.toLocaleString();
}
