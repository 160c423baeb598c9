import type { FileFilter } from '../api';

export type ExportFormat = 'setlistx' | 'setlist' | 'yarg';

export interface ExportFormatInfo {
  value: ExportFormat;
  extension: string;
  filterName: string;
  title: string;
  text: string;
}

export const exportFormats: readonly ExportFormatInfo[] = [
  {
    value: 'setlistx',
    extension: 'setlistx',
    filterName: 'Setlist',
    title: 'Setlist file (.setlistx)',
    text: 'Share this setlist. Bundles each song\'s download link or files.',
  },
  {
    value: 'setlist',
    extension: 'setlist',
    filterName: 'Clone Hero setlist',
    title: 'Clone Hero setlist (.setlist)',
    text: 'Use in Clone Hero. Matches songs already in its library by hash.',
  },
  {
    value: 'yarg',
    extension: 'json',
    filterName: 'YARG playlist',
    title: 'YARG playlist (.json)',
    text: 'Use in YARG. Matches songs already in its library by hash.',
  },
];

export function exportDialogArgs(name: string, format: ExportFormatInfo): { defaultName: string; filters: FileFilter[] } {
  return {
    defaultName: `${name || 'setlist'}.${format.extension}`,
    filters: [{ name: format.filterName, extensions: [format.extension] }],
  };
}

export const importFilters: FileFilter[] = [{ name: 'Setlist', extensions: ['setlistx'] }];
