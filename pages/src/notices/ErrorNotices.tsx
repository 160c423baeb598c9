import type { ErrorNotice } from './notices';

/** Failures of what the user asked for, in the same area as the state file notices. */
export function ErrorNotices({ notices, onDismiss }: { notices: ErrorNotice[]; onDismiss: (id: number) => void }) {
  return notices.map((notice) => (
    <div key={notice.id} className="state-notice" role="alert">
      <p>{notice.text}</p>
      {notice.retry && (
        <button
          type="button"
          onClick={() => {
            onDismiss(notice.id);
            notice.retry?.();
          }}
        >
          Try again
        </button>
      )}
      <button type="button" onClick={() => onDismiss(notice.id)}>
        Dismiss
      </button>
    </div>
  ));
}
