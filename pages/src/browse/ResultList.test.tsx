import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { DownloadState } from '../downloads/queue';
import { ResultList, type PrimaryAction, type SearchState } from './ResultList';

interface Item {
  id: string;
  title: string;
}

const items = [
  { id: 'a', title: 'Alpha' },
  { id: 'b', title: 'Beta' },
];

const searched = (results: Item[], more: Partial<SearchState<Item>> = {}): SearchState<Item> => ({
  searched: true,
  searching: false,
  error: null,
  results,
  hasMore: false,
  loadMore: () => {},
  ...more,
});

const onCopyFailed = vi.fn();

function show(search: SearchState<Item>, primary: (item: Item) => PrimaryAction, hasFolders = true) {
  const onSelect = vi.fn();
  render(
    <ResultList
      search={search}
      hasFolders={hasFolders}
      intro={{ title: 'Browse', text: 'Search for charts.' }}
      emptyText="No charts matched."
      keyOf={(item) => item.id}
      isSelected={(item) => item.id === 'b'}
      onSelect={onSelect}
      row={(item) => <span>{item.title}</span>}
      primaryAction={primary}
      copyText={(item) => `Band - ${item.title}`}
      onCopyFailed={onCopyFailed}
    />,
  );
  return onSelect;
}

const download = (state?: DownloadState, inLibrary = false): PrimaryAction => ({
  kind: 'download',
  state,
  inLibrary,
  onDownload: () => {},
});
const active: DownloadState = { status: 'active', received: 1, total: 2, error: '', extracting: false };
const failed: DownloadState = { status: 'error', error: 'gone', received: 0, total: 0, extracting: false };

describe('result list', () => {
  it('shows the intro before a search, the empty text after one and the folder notice without folders', () => {
    show({ ...searched([]), searched: false }, () => download(), false);
    expect(screen.getByRole('heading', { name: 'Browse' })).toBeTruthy();
    expect(screen.getByText('Add a library folder (in Settings) to choose where downloaded charts are saved.')).toBeTruthy();
  });

  it.each([
    ['nothing matched', searched([]), 'No charts matched.'],
    ['a failed search', searched([], { error: 'Service unavailable' }), 'Service unavailable'],
  ])('shows %s', (_, search, text) => {
    show(search, () => download());
    expect(screen.getByText(text)).toBeTruthy();
  });

  it('selects on click and marks the selected row', () => {
    const onSelect = show(searched(items), () => download());
    fireEvent.click(screen.getByText('Alpha'));
    expect(onSelect).toHaveBeenCalledWith(items[0]);
    expect(screen.getByText('Beta').closest('.chart-row')!.className).toBe('chart-row selected');
  });

  it.each([
    ['a new chart', download(), true, 'Download', false],
    ['a chart downloading', download(active), true, 'Downloading...', true],
    ['a failed download', download(failed), true, 'Retry download', false],
    ['a chart in the library', download(undefined, true), true, 'In library', true],
    ['any chart without folders', download(), false, 'Download', true],
  ])('offers %s in the context menu', (_, primary, hasFolders, label, disabled) => {
    show(searched(items), () => primary, hasFolders);
    fireEvent.contextMenu(screen.getByText('Alpha'));
    const item = screen.getByRole('menuitem', { name: label }) as HTMLButtonElement;
    expect(item.disabled).toBe(disabled);
  });

  it('opens the page of a chart hosted elsewhere and copies "Artist - Title"', async () => {
    const onOpen = vi.fn();
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    show(searched(items), () => ({ kind: 'open', onOpen }));
    fireEvent.contextMenu(screen.getByText('Beta'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Open download page ↗' }));
    expect(onOpen).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.contextMenu(screen.getByText('Beta'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Copy "Artist - Title"' }));
    expect(writeText).toHaveBeenCalledWith('Band - Beta');
    expect(onCopyFailed).not.toHaveBeenCalled();
  });

  it.each([
    ['refuses', { writeText: async () => Promise.reject(new Error('Not allowed')) }, 'Not allowed'],
    ['is missing', undefined, 'the clipboard is not available'],
  ])('hands the failure on when the clipboard %s', async (_, clipboard, message) => {
    onCopyFailed.mockClear();
    Object.defineProperty(navigator, 'clipboard', { value: clipboard, configurable: true });
    show(searched(items), () => download());
    fireEvent.contextMenu(screen.getByText('Alpha'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Copy "Artist - Title"' }));
    await waitFor(() => expect(onCopyFailed).toHaveBeenCalledTimes(1));
    expect((onCopyFailed.mock.calls[0]![0] as Error).message).toBe(message);
  });
});
