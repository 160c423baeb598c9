import { useMemo } from 'react';
import type { Setlist, Song } from '../api';
import { formatCount } from '../text/format';
import { BulkBar } from './BulkBar';
import { clickCheckbox, clickHeaderCheckbox, headerCheck } from './checks';
import { FilterBar } from './FilterBar';
import { InstrumentFilter } from './InstrumentFilter';
import { LibraryTable } from './LibraryTable';
import type { LibraryModel } from './useLibraryModel';
import { nextSort, noFilters, type LibraryViewState } from './viewState';

interface LibraryViewProps {
  state: LibraryViewState;
  onChange: (update: (state: LibraryViewState) => LibraryViewState) => void;
  model: LibraryModel;
  songCount: number;
  hasFolders: boolean;
  onAddFolders: () => void;
  setlists: readonly Setlist[];
  selectedSongId: string | null;
  onSelect: (song: Song) => void;
  onContextMenu: (song: Song, x: number, y: number) => void;
  onAddCheckedToSetlist: (setlistId: string) => void;
  onDeleteChecked: () => void;
}

export function LibraryView(props: LibraryViewProps) {
  const { state, onChange, model } = props;
  const header = useMemo(() => headerCheck(state.checked, model.visible), [state.checked, model.visible]);
  const set = (patch: Partial<LibraryViewState>) => onChange((s) => ({ ...s, ...patch }));

  return (
    <div className="library">
      <div className="toolbar">
        <input
          className="search"
          type="text"
          placeholder="Search title, artist, album, or charter"
          aria-label="Search"
          value={state.search}
          onChange={(event) => set({ search: event.target.value })}
        />
        <InstrumentFilter
          available={model.choices.instruments}
          chosen={state.instruments}
          onChange={(instruments) => set({ instruments })}
        />
        <span className="song-count">
          {`${formatCount(model.visible.length)} / ${formatCount(props.songCount)} songs`}
        </span>
      </div>
      <FilterBar
        choices={model.choices}
        filters={state.filters}
        groupBy={state.groupBy}
        onFilter={(key, value) => onChange((s) => ({ ...s, filters: { ...s.filters, [key]: value } }))}
        onGroupBy={(groupBy) => set({ groupBy })}
        onClear={() => set({ filters: noFilters, groupBy: 'none' })}
      />
      {props.hasFolders ? (
        <LibraryTable
          rows={model.rows}
          checked={state.checked}
          header={header}
          sortKey={state.sortKey}
          sortDir={state.sortDir}
          selectedSongId={props.selectedSongId}
          onSort={(key) => onChange((s) => ({ ...s, ...nextSort(s, key) }))}
          onHeaderCheck={() => onChange((s) => ({ ...s, checked: clickHeaderCheckbox(s.checked, model.visible) }))}
          onCheck={(id, shift) =>
            onChange((s) => ({
              ...s,
              checked: clickCheckbox(s.checked, s.anchor, id, shift, model.visible),
              anchor: id,
            }))
          }
          onSelect={props.onSelect}
          onContextMenu={props.onContextMenu}
        />
      ) : (
        <div className="empty-state">
          <h2>No library folders yet</h2>
          <p>Add the folder that holds your Clone Hero / YARG songs and Brevanta will scan it for charts.</p>
          <button type="button" className="primary" onClick={props.onAddFolders}>
            Add library folder...
          </button>
        </div>
      )}
      {state.checked.size > 0 && (
        <BulkBar
          count={state.checked.size}
          setlists={props.setlists}
          onAddToSetlist={props.onAddCheckedToSetlist}
          onDelete={props.onDeleteChecked}
          onClear={() => set({ checked: new Set() })}
        />
      )}
    </div>
  );
}
