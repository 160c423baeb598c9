import { useCallback, useState, type ReactNode } from 'react';
import type { Api, ChorusChart, RhythmVerseChart } from '../api';
import { RichText } from '../components/RichText';
import { Difficulties, Field } from '../components/DetailRows';
import { sourceName } from '../detail/sourceName';
import { useKeyedRequest } from '../detail/useKeyedRequest';
import type { DownloadState } from '../downloads/queue';
import { PreviewButton } from '../preview/PreviewButton';
import { usePreviewPlayer } from '../preview/usePreviewPlayer';
import { formatDuration, formatSize } from '../text/format';
import { chorusArtUrl, chorusDifficulties, isConPackage, isDownloadable } from './charts';
import { DetailDownload } from './shared';

/** Album art that falls back to the placeholder when it fails; each new address is tried afresh. */
function ArtBox({ url, children }: { url: string | null; children?: ReactNode }) {
  const [failed, setFailed] = useState<string | null>(null);
  return (
    <div className="art-box">
      {url && failed !== url ? (
        <img src={url} alt="" onError={() => setFailed(url)} />
      ) : (
        <span className="art-placeholder">♪</span>
      )}
      {children}
    </div>
  );
}

interface DetailProps<T> {
  api: Api;
  chart: T;
  state: DownloadState | undefined;
  inLibrary: boolean;
  hasFolders: boolean;
  previewVolume: number;
  onDownload: (chart: T) => void;
}

export function ChorusChartDetail({ api, chart, state, inLibrary, hasFolders, previewVolume, onDownload }: DetailProps<ChorusChart>) {
  const sourceKey = useKeyedRequest(chart.md5, (md5) => api.chorusChartSource(md5));
  const icon = useKeyedRequest(sourceKey || null, (key) => api.getSourceIcon(key));
  const loader = useCallback(() => api.previewChorusChart(chart.md5), [api, chart.md5]);
  const player = usePreviewPlayer(loader, previewVolume, chart.md5);
  return (
    <div className="song-detail">
      <ArtBox url={chorusArtUrl(chart)}>
        {sourceKey && icon?.dataUrl && <img className="source-badge" src={icon.dataUrl} alt="" title={icon.title} />}
      </ArtBox>
      <h2 className="detail-title">{chart.name ? <RichText text={chart.name} /> : 'Unknown title'}</h2>
      <div className="detail-artist">{chart.artist ? <RichText text={chart.artist} /> : 'Unknown artist'}</div>
      <PreviewButton player={player} loadingLabel="Buffering..." />
      <dl className="detail-grid">
        <Field label="Album">{chart.album && <RichText text={chart.album} />}</Field>
        <Field label="Genre">{chart.genre}</Field>
        <Field label="Year">{chart.year}</Field>
        <Field label="Charter">{chart.charter && <RichText text={chart.charter} />}</Field>
        <Field label="Length">{formatDuration(chart.song_length)}</Field>
        <Field label="Background">{chart.hasVideoBackground ? 'Video' : '-'}</Field>
        {sourceKey && <Field label="Source">{sourceName(sourceKey, icon)}</Field>}
      </dl>
      <Difficulties map={chorusDifficulties(chart)} />
      <div className="detail-actions">
        <DetailDownload state={state} inLibrary={inLibrary} hasFolders={hasFolders} onDownload={() => onDownload(chart)} />
      </div>
      <div className="detail-path">From Chorus Encore, chart #{chart.chartId}</div>
    </div>
  );
}

/** The preview player exists only for charts the native side can fetch. */
function RhythmVersePreview({ api, chart, previewVolume }: { api: Api; chart: RhythmVerseChart; previewVolume: number }) {
  const loader = useCallback(() => api.previewRhythmverse(chart.downloadUrl), [api, chart.downloadUrl]);
  const player = usePreviewPlayer(loader, previewVolume, chart.fileId);
  return <PreviewButton player={player} loadingLabel="Buffering..." />;
}

export function RhythmVerseChartDetail(props: DetailProps<RhythmVerseChart> & { onOpenPage: (chart: RhythmVerseChart) => void }) {
  const { api, chart, state, inLibrary, hasFolders, previewVolume, onDownload } = props;
  const downloadable = isDownloadable(chart);
  return (
    <div className="song-detail">
      <ArtBox url={chart.albumArtUrl ?? null} />
      <h2 className="detail-title">{chart.title || 'Unknown title'}</h2>
      <div className="detail-artist">{chart.artist || 'Unknown artist'}</div>
      {downloadable && <RhythmVersePreview key={chart.fileId} api={api} chart={chart} previewVolume={previewVolume} />}
      <dl className="detail-grid">
        <Field label="Album">{chart.album}</Field>
        <Field label="Genre">{chart.genre}</Field>
        <Field label="Year">{chart.year}</Field>
        <Field label="Charter">{chart.charter}</Field>
        <Field label="Length">{formatDuration(chart.songLengthMs)}</Field>
        {isConPackage(chart) && <Field label="Format">CON file</Field>}
        <Field label="Size">{formatSize(chart.sizeBytes)}</Field>
      </dl>
      <Difficulties map={chart.difficulties ?? {}} />
      <div className="detail-actions">
        {downloadable ? (
          <DetailDownload state={state} inLibrary={inLibrary} hasFolders={hasFolders} onDownload={() => onDownload(chart)} />
        ) : (
          <>
            {inLibrary && <div className="accent">✓ Added to library</div>}
            <button type="button" className="primary" onClick={() => props.onOpenPage(chart)}>
              Open download page ↗
            </button>
            <div className="dim small">Hosted externally, opens in your browser.</div>
          </>
        )}
      </div>
      <div className="detail-path">From RhythmVerse, {chart.fileName}</div>
    </div>
  );
}
