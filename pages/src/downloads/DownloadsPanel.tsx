import { useState } from 'react';
import { percentOf, type QueueItem } from './queue';

function status(item: QueueItem) {
  switch (item.status) {
    case 'queued':
      return <span className="download-status">Queued</span>;
    case 'done':
      return <span className="download-status done">Done</span>;
    case 'error':
      return <span className="download-status failed">Failed</span>;
    default: {
      const percent = percentOf(item);
      const text = item.extracting ? 'Extracting...' : percent === null ? '...' : `${percent}%`;
      return <span className="download-status">{text}</span>;
    }
  }
}

/** The progress track of a running download: pulsing while unpacking, 40 % while the size is unknown. */
export function ProgressTrack({ extracting, received, total }: Pick<QueueItem, 'extracting' | 'received' | 'total'>) {
  const percent = percentOf({ received, total });
  const width = extracting ? 100 : (percent ?? 40);
  return (
    <div className="progress-track">
      <div className={extracting ? 'progress-fill pulsing' : 'progress-fill'} style={{ width: `${width}%` }} />
    </div>
  );
}

export function DownloadsPanel({ items, onClearFinished }: { items: readonly QueueItem[]; onClearFinished: () => void }) {
  const [open, setOpen] = useState(true);
  if (items.length === 0) return null;
  const active = items.filter((item) => item.status === 'active').length;
  const queued = items.filter((item) => item.status === 'queued').length;
  return (
    <section className="downloads-panel" aria-label="Downloads">
      <div className="downloads-head" onClick={() => setOpen((value) => !value)}>
        <strong>Downloads</strong>
        <span className="dim">
          {active} active{queued > 0 ? `, ${queued} queued` : ''}
        </span>
        <span className="filter-spacer" />
        <button
          type="button"
          className="link"
          onClick={(event) => {
            event.stopPropagation();
            onClearFinished();
          }}
        >
          Clear finished
        </button>
        <span aria-hidden="true">{open ? '▾' : '▸'}</span>
      </div>
      {open && (
        <ul className="downloads-list">
          {items.map((item) => {
            const label = item.label || item.key;
            return (
              <li key={item.id} className="download-item">
                <div className="download-line">
                  <span className="download-label" title={label}>
                    {label}
                  </span>
                  {status(item)}
                </div>
                {item.status === 'active' && (
                  <ProgressTrack received={item.received} total={item.total} extracting={item.extracting} />
                )}
                {item.status === 'error' && item.error && (
                  <div className="download-error" title={item.error}>
                    {item.error}
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
