import { useEffect, useMemo, useState } from 'react';
import type { Api, CatalogEntry, SetlistCatalog, SourceIcon } from '../api';
import { ActiveProgress, SaveToSelect } from '../browse/shared';
import { SourceSelector, sourceInfo, type BrowseSource, type CatalogSource } from '../browse/SourceSelector';
import type { DownloadState } from '../downloads/queue';
import type { IconCache } from './iconCache';
import { catalogOrder, linkKind } from './order';

const descriptions: Record<CatalogSource, string> = {
  official: 'Guitar Hero, Rock Band and other official games, including DLC and Endless Setlists.',
  community: 'Community packs: Bitcrusher, the Anti Hero series, A-Z packs, Marathon Hero and more.',
  csc: 'Customs Setlist Championship monthly and quarterly packs.',
};

interface CatalogViewProps {
  api: Api;
  source: CatalogSource;
  onSourceChange: (source: BrowseSource) => void;
  icons: IconCache;
  states: ReadonlyMap<string, DownloadState>;
  libraryPaths: readonly string[];
  downloadFolder: string | null;
  onDownloadFolderChange: (path: string) => void;
  onDownload: (pack: CatalogEntry) => void;
  onOpenLink: (url: string) => void;
}

function PackIcon({ icons, iconKey }: { icons: IconCache; iconKey: string }) {
  const [icon, setIcon] = useState<SourceIcon | null>(null);
  useEffect(() => {
    let current = true;
    void icons(iconKey).then((answer) => {
      if (current) setIcon(answer);
    });
    return () => {
      current = false;
    };
  }, [icons, iconKey]);
  if (!icon?.dataUrl) return <span className="pack-icon" />;
  return <img className="pack-icon" src={icon.dataUrl} alt="" title={icon.title} />;
}

export function CatalogView(props: CatalogViewProps) {
  const { api, source } = props;
  const [catalog, setCatalog] = useState<SetlistCatalog | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [filter, setFilter] = useState('');
  const label = sourceInfo(source).label;
  const hasFolders = props.libraryPaths.length > 0;

  useEffect(() => {
    let current = true;
    api.getSetlistCatalog().then(
      (answer) => {
        if (!current) return;
        // All three lists must be there; a partial catalog would show misleading empty sources.
        const complete = (['official', 'community', 'csc'] as const).every((key) => Array.isArray(answer?.[key]));
        if (complete) setCatalog(answer);
        else setError('The setlist catalog is incomplete');
      },
      (failure: unknown) => {
        if (current) setError(failure instanceof Error ? failure.message : String(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [api]);

  const entries = useMemo(() => (catalog ? catalogOrder(catalog[source], source, filter) : []), [catalog, source, filter]);

  const action = (entry: CatalogEntry) => {
    const state = props.states.get(entry.name);
    if (state?.status === 'done') return <span className="accent">✓ Done</span>;
    if (state?.status === 'queued') return <span className="dim">Queued</span>;
    if (state?.status === 'active') return <ActiveProgress state={state} showBytes />;
    if (linkKind(entry.url) === 'download') {
      const failed = state?.status === 'error';
      return (
        <button type="button" disabled={!hasFolders} title={failed ? state.error : undefined} onClick={() => props.onDownload(entry)}>
          {failed ? 'Retry' : 'Download'}
        </button>
      );
    }
    return (
      <button type="button" title={entry.url} onClick={() => props.onOpenLink(entry.url)}>
        Open ↗
      </button>
    );
  };

  return (
    <div className="browse catalog">
      <div className="toolbar">
        <SourceSelector source={source} onChange={props.onSourceChange} />
        <input
          type="text"
          className="search"
          placeholder={`Filter ${label}`}
          value={filter}
          onChange={(event) => setFilter(event.target.value)}
        />
        <span className="dim">{entries.length} packs</span>
      </div>
      <div className="options-row">
        <span className="dim">{descriptions[source]}</span>
        <span className="filter-spacer" />
        <SaveToSelect libraryPaths={props.libraryPaths} folder={props.downloadFolder} onChange={props.onDownloadFolderChange} />
      </div>
      {!hasFolders && <div className="info-notice">Add a library folder (in the sidebar) to choose where packs are saved.</div>}
      {error !== null && (
        <div className="error-notice" role="alert">
          {error}
        </div>
      )}
      <div className="results">
        {catalog !== null && catalog[source].length === 0 && (
          <p className="empty-state">
            No links are filled in for this source yet. Add them in setlist-catalog.json in your config folder.
          </p>
        )}
        {entries.map((entry) => (
          <div key={entry.name} className="pack-row">
            {entry.icon ? <PackIcon icons={props.icons} iconKey={entry.icon} /> : <span className="pack-icon" />}
            <span className="pack-name" title={entry.name}>
              {entry.name}
            </span>
            <div className="action-cell">{action(entry)}</div>
          </div>
        ))}
      </div>
    </div>
  );
}
