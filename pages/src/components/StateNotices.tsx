import { ErrorNotices } from '../notices/ErrorNotices';
import type { ErrorNotice } from '../notices/notices';

interface Props {
  /** Problems with the saved state (a file that could not be read), shown until dismissed. */
  texts: string[];
  onDismiss: (text: string) => void;
  /** Failures of what the user asked for. */
  errors?: ErrorNotice[];
  onDismissError?: (id: number) => void;
}

export function StateNotices({ texts, onDismiss, errors = [], onDismissError = () => {} }: Props) {
  if (texts.length === 0 && errors.length === 0) return null;
  return (
    <div className="state-notices">
      {texts.map((text) => (
        <div key={text} className="state-notice" role="alert">
          <p>{text}</p>
          <button type="button" onClick={() => onDismiss(text)}>
            Dismiss
          </button>
        </div>
      ))}
      <ErrorNotices notices={errors} onDismiss={onDismissError} />
    </div>
  );
}
