import { SourceSelector, type BrowseSource } from './SourceSelector';

interface SearchToolbarProps {
  source: BrowseSource;
  onSourceChange: (source: BrowseSource) => void;
  placeholder: string;
  query: string;
  onQueryChange: (query: string) => void;
  /** The view's search state; with results on screen, a new search keeps the plain label. */
  search: { searching: boolean; results: readonly unknown[]; search: () => void };
}

/** Source selector, search box (Enter searches) and the Search button of both browse views. */
export function SearchToolbar(props: SearchToolbarProps) {
  const { searching, results, search } = props.search;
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
          if (event.key === 'Enter') search();
        }}
      />
      <button type="button" className="primary" disabled={searching} onClick={search}>
        {searching && results.length === 0 ? 'Searching...' : 'Search'}
      </button>
    </div>
  );
}
