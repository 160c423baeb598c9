import { useCallback, useEffect, useState, type RefObject } from 'react';
import type { Api, Setlist, Song } from '../api';
import { BinIcon, FolderIcon } from '../components/Icons';
import { RichText } from '../components/RichText';
import { Difficulties, Field } from '../components/DetailRows';
import { PreviewButton } from '../preview/PreviewButton';
import { usePreviewPlayer } from '../preview/usePreviewPlayer';
import { formatDuration, formatLabel, formatSize } from '../text/format';
import { stripTags } from '../text/songText';
import { sourceName } from './sourceName';
import { useKeyedRequest } from './useKeyedRequest';

export interface SongDetailActions {
  onOpenFolder: (song: Song) => void;
  onAddToSetlist: (song: Song, setlistId: string) => void;
  onDelete: (song: Song) => void;
  onShowCharter: (charter: string) => void;
  onShowSource: (icon: string) => void;
}

interface SongDetailPanelProps extends SongDetailActions {
  api: Api;
  song: Song | null;
  setlists: readonly Setlist[];
  previewVolume: number;
  /** Where the panel leaves its preview toggle for the Space and P shortcuts. */
  previewToggle: RefObject<(() => void) | null>;
}

export function SongDetailPanel(props: SongDetailPanelProps) {
  if (!props.song) return <div className="detail-empty">Select a song to see its details.</div>;
  return <SongDetail {...props} song={props.song} />;
}

function formatName(format: string): string {
  if (format === 'Con') return 'Rock Band (CON)';
  if (format === 'Sng') return 'Clone Hero (.sng)';
  return formatLabel(format);
}

function SongDetail(props: SongDetailPanelProps & { song: Song }) {
  const { api, song, setlists, previewToggle } = props;

  const artKey = song.hasAlbumArt ? `${song.path}\n${song.artPath ?? ''}` : null;
  const art = useKeyedRequest(artKey, () => api.getAlbumArt(song.path, song.artPath ?? null));
  const icon = useKeyedRequest(song.icon || null, (key) => api.getSourceIcon(key));

  const loader = useCallback(
    () => api.getPreviewAudio(song.path, song.previewStartMs || 0),
    [api, song.path, song.previewStartMs],
  );
  const player = usePreviewPlayer(loader, props.previewVolume, song.path);
  useEffect(() => {
    // The page's key handler plays through the panel it shows.
    // eslint-disable-next-line react-hooks/immutability -- a ref handed down for exactly this
    previewToggle.current = player.toggle;
    return () => {
      previewToggle.current = null;
    };
  }, [previewToggle, player.toggle]);

  const [chosenSetlist, setChosenSetlist] = useState('');
  const [confirmingFor, setConfirmingFor] = useState<string | null>(null);
  const confirming = confirmingFor === song.id;
  const chosen = setlists.some((setlist) => setlist.id === chosenSetlist) ? chosenSetlist : '';

  const charter = stripTags(song.charter).trim();

  return (
    <div className="song-detail">
      <div className="art-box">
        {art ? <img src={art} alt="" /> : <span className="art-placeholder">♪</span>}
        {icon?.dataUrl && <img className="source-badge" src={icon.dataUrl} alt="" title={icon.title} />}
      </div>
      <h2 className="detail-title">{song.name ? <RichText text={song.name} /> : 'Unknown title'}</h2>
      <div className="detail-artist">{song.artist ? <RichText text={song.artist} /> : 'Unknown artist'}</div>
      <PreviewButton player={player} loadingLabel="Loading..." />

      <dl className="detail-grid">
        <Field label="Album">{song.album && <RichText text={song.album} />}</Field>
        <Field label="Genre">{song.genre}</Field>
        <Field label="Year">{song.year}</Field>
        <Field label="Charter">
          {song.charter && (
            <button
              type="button"
              className="link"
              title="Show all songs by this charter"
              onClick={() => props.onShowCharter(charter)}
            >
              <RichText text={song.charter} />
            </button>
          )}
        </Field>
        <Field label="Length">{formatDuration(song.songLengthMs)}</Field>
        <Field label="Format">{formatName(song.format)}</Field>
        <Field label="Size">{formatSize(song.sizeBytes)}</Field>
        {song.icon && (
          <Field label="Source">
            <button
              type="button"
              className="link"
              title="Show all songs from this source"
              onClick={() => props.onShowSource(song.icon)}
            >
              {sourceName(song.icon, icon)}
            </button>
          </Field>
        )}
      </dl>

      <Difficulties map={song.difficulties} />

      {song.stems.length > 0 && (
        <section className="detail-block">
          <h3>Audio stems</h3>
          <div className="chips">
            {song.stems.map((stem, i) => (
              <span key={i} className="chip">
                {stem}
              </span>
            ))}
          </div>
        </section>
      )}

      <div className="detail-actions">
        <button type="button" className="primary" onClick={() => props.onOpenFolder(song)}>
          <FolderIcon />
          Open folder
        </button>
        <div className="add-to-setlist">
          <select
            aria-label="Setlist"
            value={chosen}
            onChange={(event) => setChosenSetlist(event.target.value)}
          >
            <option value="">Add to setlist...</option>
            {setlists.map((setlist) => (
              <option key={setlist.id} value={setlist.id}>
                {setlist.name}
              </option>
            ))}
          </select>
          <button type="button" disabled={chosen === ''} onClick={() => props.onAddToSetlist(song, chosen)}>
            Add
          </button>
        </div>
        {confirming ? (
          <div className="inline-confirm">
            <span>Move to trash?</span>
            <button
              type="button"
              className="danger"
              onClick={() => {
                setConfirmingFor(null);
                props.onDelete(song);
              }}
            >
              Delete
            </button>
            <button type="button" onClick={() => setConfirmingFor(null)}>
              Cancel
            </button>
          </div>
        ) : (
          <button type="button" className="subtle-danger" onClick={() => setConfirmingFor(song.id)}>
            <BinIcon />
            Delete song...
          </button>
        )}
      </div>

      <div className="detail-path" title={song.path}>
        {song.path}
      </div>
    </div>
  );
}
