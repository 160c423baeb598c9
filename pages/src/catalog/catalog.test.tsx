import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { PackResult, SetlistCatalog } from '../api';
import { App } from '../App';
import { fakeNative, song } from '../test/fakeNative';
import { catalogOrder, cscDateKey, linkKind } from './order';

// The machine may be busy; these waits cover several renders.
const slow = { timeout: 3000 };

const entry = (name: string, url = 'https://host.example/p.zip') => ({ name, url });

describe('catalog order', () => {
  it.each([
    ['March 2024 Monthly', 202403],
    ['december   2023', 202312],
    ['Q2 2024 Quarterly', 202404],
    ['q1 2024', 202401],
    ['Q5 2024', 0],
    ['The March 2024 pack', 0],
    ['Marchx 2024', 0],
  ])('date key of %s is %i', (name, key) => {
    expect(cscDateKey(name)).toBe(key);
  });

  it('orders csc packs newest first, undated last and equal keys stable', () => {
    const names = catalogOrder(
      [entry('Bonus'), entry('December 2023'), entry('Q1 2024 A'), entry('January 2024'), entry('Q1 2024 B'), entry('Extra')],
      'csc',
      '',
    ).map((e) => e.name);
    expect(names).toEqual(['Q1 2024 A', 'January 2024', 'Q1 2024 B', 'December 2023', 'Bonus', 'Extra']);
  });

  it('filters ignoring case and sorts community packs by name', () => {
    const entries = [entry('beta Pack'), entry('Alpha pack'), entry('Gamma')];
    expect(catalogOrder(entries, 'community', ' PACK ').map((e) => e.name)).toEqual(['Alpha pack', 'beta Pack']);
    expect(catalogOrder(entries, 'official', '').map((e) => e.name)).toEqual(['beta Pack', 'Alpha pack', 'Gamma']);
  });

  it.each([
    ['https://example.com/files/pack.ZIP?token=1#x', 'download'],
    ['https://example.com/pack.7z', 'download'],
    ['https://mega.nz/file/abc#key.zip', 'open'],
    ['https://drive.google.com/drive/folders/abc', 'download'],
    ['https://www.mediafire.com/folder/abc', 'download'],
    ['https://example.com/packs/page', 'open'],
  ])('%s is %s', (url, kind) => {
    expect(linkKind(url)).toBe(kind);
  });
});

const catalog: SetlistCatalog = {
  official: [{ name: 'Guitar Hero', url: 'https://example.com/gh.zip', icon: 'gh' }, { name: 'Web page', url: 'https://example.com/page' }],
  community: [],
  csc: [entry('December 2023'), entry('Q1 2024')],
};

describe('catalog view', () => {
  it('loads once per visit, keeps the filter across catalog sources and downloads packs', async () => {
    let finish: (result: PackResult) => void = () => {};
    const native = fakeNative({}, {
      get_setlist_catalog: () => catalog,
      get_source_icon: () => ({ dataUrl: 'data:image/png;base64,AA==', title: 'Guitar Hero' }),
      download_setlist_pack: () => new Promise<PackResult>((resolve) => (finish = resolve)),
      open_url: () => null,
    });
    render(<App api={native.api} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Download' }));
    fireEvent.click(screen.getByRole('button', { name: /Chorus Encore/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: /Official Setlists/ }));
    expect(document.querySelector('.detail')).toBeNull();
    expect(await screen.findByText('2 packs', {}, slow)).toBeTruthy();
    // Both packs share the icon; they may appear in the same render.
    await waitFor(() => expect(screen.getAllByTitle('Guitar Hero').length).toBeGreaterThan(0), slow);

    fireEvent.click(screen.getByRole('button', { name: 'Open ↗' }));
    expect(native.argsOf('open_url')).toEqual([{ url: 'https://example.com/page' }]);

    const rows = within(document.querySelector('.results') as HTMLElement);
    fireEvent.click(rows.getByRole('button', { name: 'Download' }));
    await waitFor(() =>
      expect(native.argsOf('download_setlist_pack')).toEqual([
        { name: 'Guitar Hero', url: 'https://example.com/gh.zip', destDir: '/songs' },
      ]),
      slow,
    );
    act(() => native.events.dispatch('catalog-progress', { key: 'Guitar Hero', received: 3 * 1024 * 1024, total: 0, done: false, extracting: false }));
    expect(screen.getByText('3.0 MB')).toBeTruthy();
    act(() => native.events.dispatch('catalog-progress', { key: 'Guitar Hero', received: 0, total: 0, done: true, extracting: true }));
    expect(screen.getAllByText('Extracting...').length).toBeGreaterThan(0);

    native.state.songs = [song({ path: '/songs/gh/a' }), song({ path: '/songs/gh/b' })];
    await act(async () => finish({ songsAdded: 2, openInBrowser: null, note: null }));
    expect(screen.getByText('✓ Done')).toBeTruthy();
    expect(screen.getByText('Added 2 song(s) from "Guitar Hero"')).toBeTruthy();
    expect(screen.getByRole('button', { name: /^Library/ }).textContent).toContain('2');

    fireEvent.change(screen.getByPlaceholderText('Filter Official Setlists'), { target: { value: 'q1' } });
    fireEvent.click(screen.getByRole('button', { name: /Official Setlists/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: /CSC Monthly/ }));
    expect(screen.getByText('1 packs')).toBeTruthy();
    expect((screen.getByPlaceholderText('Filter CSC Monthly & Quarterly') as HTMLInputElement).value).toBe('q1');
    fireEvent.click(screen.getByRole('button', { name: /CSC Monthly/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: /Community/ }));
    expect(screen.getByText(/^No links are filled in for this source yet\./)).toBeTruthy();
    expect(native.argsOf('get_setlist_catalog')).toHaveLength(1);
    expect(native.argsOf('get_source_icon')).toHaveLength(1);

    fireEvent.click(screen.getByRole('button', { name: /^Library/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Download' }));
    await waitFor(() => expect(native.argsOf('get_setlist_catalog')).toHaveLength(2), slow);
  });

  it('shows a failed load as an error notice', async () => {
    const native = fakeNative({}, {
      get_setlist_catalog: () => {
        throw new Error('Invalid catalog');
      },
    });
    render(<App api={native.api} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Download' }));
    fireEvent.click(screen.getByRole('button', { name: /Chorus Encore/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: /CSC Monthly/ }));
    expect((await screen.findByRole('alert')).textContent).toBe('Invalid catalog');
    expect(screen.getByText('0 packs')).toBeTruthy();
  });
});
