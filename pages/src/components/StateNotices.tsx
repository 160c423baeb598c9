/** Problems with the saved state (a file that could not be read), shown until dismissed. */
export function StateNotices({ texts, onDismiss }: { texts: string[]; onDismiss: (text: string) => void }) {
  if (texts.length === 0) return null;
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
    </div>
  );
}
