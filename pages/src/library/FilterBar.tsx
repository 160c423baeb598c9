import { formatLabel } from '../text/format';
import type { FilterChoices } from './choices';
import { noFilters, type FilterKey, type Filters, type GroupBy } from './viewState';

interface FilterBarProps {
  choices: FilterChoices;
  filters: Filters;
  groupBy: GroupBy;
  onFilter: (key: FilterKey, value: string) => void;
  onGroupBy: (groupBy: GroupBy) => void;
  onClear: () => void;
}

const lastComponent = (path: string) => path.split(/[\\/]/).filter(Boolean).at(-1) ?? path;

interface FilterSelectProps {
  label: string;
  any: string;
  value: string;
  options: readonly string[];
  show?: (value: string) => string;
  tooltip?: boolean;
  onChange: (value: string) => void;
}

function FilterSelect({ label, any, value, options, show, tooltip, onChange }: FilterSelectProps) {
  return (
    <select
      className="filter"
      aria-label={label}
      value={value}
      title={tooltip && value ? value : undefined}
      onChange={(event) => onChange(event.target.value)}
    >
      <option value="">{any}</option>
      {options.map((option) => (
        <option key={option} value={option} title={tooltip ? option : undefined}>
          {show ? show(option) : option}
        </option>
      ))}
    </select>
  );
}

export function FilterBar({ choices, filters, groupBy, onFilter, onGroupBy, onClear }: FilterBarProps) {
  const anySet = groupBy !== 'none' || (Object.keys(noFilters) as FilterKey[]).some((key) => filters[key] !== '');
  const select = (
    key: FilterKey,
    label: string,
    any: string,
    options: readonly string[],
    extra: Pick<FilterSelectProps, 'show' | 'tooltip'> = {},
  ) => (
    <FilterSelect
      label={label}
      any={any}
      value={filters[key]}
      options={options}
      onChange={(value) => onFilter(key, value)}
      {...extra}
    />
  );
  return (
    <div className="filter-bar">
      {select('charter', 'Charter', 'Any charter', choices.charters)}
      {select('source', 'Folder', 'Any folder', choices.folders, { show: lastComponent, tooltip: true })}
      {choices.icons.length > 0 && select('icon', 'Source', 'Any source', choices.icons)}
      {select('genre', 'Genre', 'Any genre', choices.genres)}
      {select('decade', 'Decade', 'Any decade', choices.decades)}
      {select('format', 'Format', 'Any format', choices.formats, { show: formatLabel })}
      <span className="filter-spacer" />
      <label className="group-by">
        Group by
        <select value={groupBy} onChange={(event) => onGroupBy(event.target.value as GroupBy)}>
          <option value="none">None</option>
          <option value="artist">Artist</option>
          <option value="charter">Charter</option>
        </select>
      </label>
      {anySet && (
        <button type="button" onClick={onClear}>
          Clear
        </button>
      )}
    </div>
  );
}
