// What the browse views derive from the charts of the two services.
import type { ChorusChart, RhythmVerseChart } from '../api';
import { stripTags } from '../text/songText';

/** The Chorus Encore file server that holds album art. */
const chorusFiles = 'https://files.enchor.us';

export function chorusArtUrl(chart: ChorusChart): string | null {
  return chart.albumArtMd5 ? `${chorusFiles}/${chart.albumArtMd5}.jpg` : null;
}

const chorusParts = [
  'guitar',
  'guitar_coop',
  'rhythm',
  'bass',
  'drums',
  'drums_real',
  'keys',
  'guitarghl',
  'guitar_coop_ghl',
  'rhythm_ghl',
  'bassghl',
  'vocals',
] as const;

export function chorusDifficulties(chart: ChorusChart): Record<string, number> {
  const map: Record<string, number> = {};
  for (const part of chorusParts) {
    const tier = chart[`diff_${part}`];
    if (typeof tier === 'number') map[part] = tier;
  }
  return map;
}

export const isConPackage = (chart: RhythmVerseChart) => (chart.gameformat ?? '').toLowerCase().startsWith('rb');

function hostOf(url: string): string | null {
  try {
    return new URL(url).hostname.toLowerCase();
  } catch {
    return null;
  }
}

const isHost = (host: string, domain: string) => host === domain || host.endsWith(`.${domain}`);

/** A Google Drive link names a file by "/file/d/{id}" or an "id=" parameter. */
function driveFileLink(url: string): boolean {
  return /\/file\/d\/[A-Za-z0-9_-]+/.test(url) || /[?&]id=[A-Za-z0-9_-]+/.test(url);
}

/** Hosted by RhythmVerse, or on a file host the native side can fetch from. */
export function isDownloadable(chart: RhythmVerseChart): boolean {
  if (!chart.external) return true;
  const host = hostOf(chart.downloadUrl);
  if (host === null) return false;
  if (isHost(host, 'docs.google.com')) return false;
  if (isHost(host, 'drive.google.com') || isHost(host, 'drive.usercontent.google.com')) return driveFileLink(chart.downloadUrl);
  return isHost(host, 'dropbox.com') || isHost(host, 'mediafire.com');
}

export function copyText(artist: string | null | undefined, title: string | null | undefined): string {
  return `${artist ?? ''} - ${title ?? ''}`.trim();
}

export const chorusCopyText = (chart: ChorusChart) => copyText(stripTags(chart.artist ?? ''), stripTags(chart.name ?? ''));

/** Copies the text; a failure goes to `onFail`, as does a web view without a clipboard. */
export function copyToClipboard(text: string, onFail: (error: unknown) => void) {
  if (!navigator.clipboard) {
    onFail(new Error('the clipboard is not available'));
    return;
  }
  navigator.clipboard.writeText(text).catch(onFail);
}
