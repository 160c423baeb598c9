import type { Api, ChorusChart, RhythmVerseChart } from '../api';
import type { DownloadState } from '../downloads/queue';
import type { BrowseSource } from './SourceSelector';

/** What the browse views take from the page. */
export interface BrowseContext {
  api: Api;
  source: BrowseSource;
  onSourceChange: (source: BrowseSource) => void;
  libraryPaths: readonly string[];
  downloadFolder: string | null;
  onDownloadFolderChange: (path: string) => void;
  onCopyFailed: (error: unknown) => void;
}

export interface ChorusContext extends BrowseContext {
  states: ReadonlyMap<string, DownloadState>;
  downloadedMd5s: ReadonlySet<string>;
  noVideo: boolean;
  onNoVideoChange: (value: boolean) => void;
  selected: ChorusChart | null;
  onSelect: (chart: ChorusChart) => void;
  onDownload: (chart: ChorusChart) => void;
}

export interface RhythmVerseContext extends BrowseContext {
  states: ReadonlyMap<string, DownloadState>;
  downloadedFileIds: ReadonlySet<string>;
  selected: RhythmVerseChart | null;
  onSelect: (chart: RhythmVerseChart) => void;
  onDownload: (chart: RhythmVerseChart) => void;
  onOpenPage: (chart: RhythmVerseChart) => void;
}
