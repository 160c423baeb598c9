import type { Setlist } from '../api';
import { formatCount } from '../text/format';

interface BulkBarProps {
  count: number;
  setlists: readonly Setlist[];
  onAddToSetlist: (setlistId: string) => void;
  onDelete: () => void;
  onClear: () => void;
}

export function BulkBar({ count, setlists, onAddToSetlist, onDelete, onClear }: BulkBarProps) {
  const none = setlists.length === 0;
  return (
    <div className="bulk-bar">
      <span className="bulk-count">{formatCount(count)} selected</span>
      <select
        aria-label="Add checked songs to a setlist"
        value=""
        disabled={none}
        onChange={(event) => {
          if (event.target.value) onAddToSetlist(event.target.value);
        }}
      >
        <option value="">{none ? 'No setlists yet' : 'Add to setlist...'}</option>
        {setlists.map((setlist) => (
          <option key={setlist.id} value={setlist.id}>
            {setlist.name}
          </option>
        ))}
      </select>
      <button type="button" className="danger" onClick={onDelete}>
        Delete
      </button>
      <span className="filter-spacer" />
      <button type="button" onClick={onClear}>
        Clear
      </button>
    </div>
  );
}
