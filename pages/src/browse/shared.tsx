// Pieces the browse and catalog views share.
import { ProgressTrack } from '../downloads/DownloadsPanel';
import { percentOf, type DownloadState } from '../downloads/queue';
import { formatSize } from '../text/format';

export function SaveToSelect({
  libraryPaths,
  folder,
  onChange,
}: {
  libraryPaths: readonly string[];
  folder: string | null;
  onChange: (path: string) => void;
}) {
  return (
    <label className="save-to">
      Save to:
      <select
        aria-label="Save to"
        disabled={libraryPaths.length === 0}
        value={folder ?? ''}
        onChange={(event) => onChange(event.target.value)}
      >
        {libraryPaths.length === 0 ? (
          <option value="">Add a library folder first</option>
        ) : (
          libraryPaths.map((path) => (
            <option key={path} value={path}>
              {path}
            </option>
          ))
        )}
      </select>
    </label>
  );
}

/** The progress of an active download: "Extracting...", a percentage, the bytes so far or "...". */
export function ActiveProgress({ state, showBytes = false }: { state: DownloadState; showBytes?: boolean }) {
  const percent = percentOf(state);
  let text: string;
  if (state.extracting) text = 'Extracting...';
  else if (percent !== null) text = `${percent}%`;
  else if (showBytes && state.received > 0) text = formatSize(state.received);
  else text = '...';
  return (
    <div className="row-progress">
      <ProgressTrack received={state.received} total={state.total} extracting={state.extracting} />
      <span className="dim">{text}</span>
    </div>
  );
}

/** The action cell of a downloadable row, from its queue state. */
export function DownloadCell({
  state,
  inLibrary,
  inLibraryText = '✓ In library',
  canDownload,
  onDownload,
  showBytes,
}: {
  state: DownloadState | undefined;
  inLibrary: boolean;
  inLibraryText?: string;
  canDownload: boolean;
  onDownload: () => void;
  showBytes?: boolean;
}) {
  if (inLibrary) return <span className="accent">{inLibraryText}</span>;
  if (state?.status === 'queued') return <span className="dim">Queued</span>;
  if (state?.status === 'active') return <ActiveProgress state={state} showBytes={showBytes} />;
  const failed = state?.status === 'error';
  return (
    <button type="button" disabled={!canDownload} title={failed ? state.error : undefined} onClick={onDownload}>
      {failed ? 'Retry' : 'Download'}
    </button>
  );
}

/** The first context-menu item of a downloadable chart. */
export function downloadMenuLabel(state: DownloadState | undefined, inLibrary: boolean): string {
  if (inLibrary) return 'In library';
  if (state?.status === 'queued' || state?.status === 'active') return 'Downloading...';
  if (state?.status === 'error') return 'Retry download';
  return 'Download';
}

export const downloadMenuDisabled = (state: DownloadState | undefined, inLibrary: boolean, hasFolders: boolean) =>
  !hasFolders || inLibrary || state?.status === 'queued' || state?.status === 'active';

/** The actions block of a chart detail panel. */
export function DetailDownload({
  state,
  inLibrary,
  hasFolders,
  onDownload,
}: {
  state: DownloadState | undefined;
  inLibrary: boolean;
  hasFolders: boolean;
  onDownload: () => void;
}) {
  if (inLibrary) return <div className="accent">✓ Added to library</div>;
  if (state?.status === 'queued') return <div className="dim">Queued for download</div>;
  if (state?.status === 'active') {
    const percent = percentOf(state);
    return (
      <div className="row-progress wide">
        <ProgressTrack received={state.received} total={state.total} extracting={false} />
        <span className="dim">{percent === null ? '...' : `${percent}%`}</span>
      </div>
    );
  }
  const failed = state?.status === 'error';
  return (
    <>
      <button
        type="button"
        className="primary"
        disabled={!hasFolders}
        title={hasFolders ? undefined : 'Add a library folder first'}
        onClick={onDownload}
      >
        {failed ? 'Retry download' : 'Download'}
      </button>
      {failed && <div className="accent detail-error">{state.error}</div>}
    </>
  );
}
