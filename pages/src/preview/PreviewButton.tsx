import { PauseIcon, PlayIcon, Spinner } from '../components/Icons';
import type { PreviewPlayer } from './usePreviewPlayer';

export function PreviewButton({ player, loadingLabel }: { player: PreviewPlayer; loadingLabel: string }) {
  const { playing, loading, noAudio, toggle } = player;
  let content;
  if (loading) {
    content = (
      <>
        <Spinner />
        {loadingLabel}
      </>
    );
  } else if (noAudio) {
    content = 'No audio to preview';
  } else if (playing) {
    content = (
      <>
        <PauseIcon />
        Stop preview
      </>
    );
  } else {
    content = (
      <>
        <PlayIcon />
        Play preview
      </>
    );
  }
  return (
    <button
      type="button"
      className={playing ? 'preview-button playing' : 'preview-button'}
      disabled={loading || noAudio}
      onClick={toggle}
    >
      {content}
    </button>
  );
}
