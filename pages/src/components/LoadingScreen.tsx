/** What the page shows until the start-up load answers: the wait, or why it failed. */
export function LoadingScreen({ error, onRetry }: { error: string | null; onRetry: () => void }) {
  if (error === null) return <div className="loading">Loading library...</div>;
  return (
    <div className="loading" role="alert">
      <p>{error}</p>
      <button type="button" onClick={onRetry}>
        Try again
      </button>
    </div>
  );
}
