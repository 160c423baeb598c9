import { SourceSelector, type BrowseSource } from './SourceSelector';

interface SearchToolbarProps {
  source: BrowseSource;
  onSourceChange: (source: BrowseSource) => void;
  placeholder: string;
  query: string;
  onQueryChange: (query: string) => void;
  searching: boolean;
  /** Whether results are on screen: a new search over them keeps the plain label. */
  hasResults: boolean;
  onSearch: () => void;
}

/** Source selector, search box (Enter searches) and the Search button of both browse views. */
export function SearchToolbar(props: SearchToolbarProps) {
  return (
    <div className="toolbar">
      <SourceSelector source={props.source} onChange={props.onSourceChange} />
      <input
        type="text"
        className="search"
        placeholder={props.placeholder}
        value={props.query}
        onChange={(event) => props.onQueryChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') props.onSearch();
        }}
      />
      <button type="button" className="primary" disabled={props.searching} onClick={props.onSearch}>
        {props.searching && !props.hasResults ? 'Searching...' : 'Search'}
      </button>
    </div>
  );
}
