import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Setlist } from '../api';
import { App } from '../App';
import { fakeNative, song } from '../test/fakeNative';

const songs = [
  song({ path: '/s/a', name: 'Alpha', genre: 'Rock', year: '1985', songLengthMs: 60_000, difficulties: { guitar: 3 } }),
  song({ path: '/s/b', name: 'Beta', genre: 'Rock', year: '1999', songLengthMs: 30_000, difficulties: { drums: 2 } }),
  song({ path: '/s/c', name: 'Gamma', genre: 'Pop', year: '1987', songLengthMs: 45_000 }),
];

const list = (id: string, name: string, songIds: string[], rules?: unknown): Setlist => ({
  id,
  name,
  songIds,
  ...(rules ? { rules } : {}),
});

async function start(initial: Parameters<typeof fakeNative>[0] = {}, extra: Parameters<typeof fakeNative>[1] = {}) {
  const native = fakeNative({ songs, ...initial }, extra);
  render(<App api={native.api} />);
  await screen.findByRole('button', { name: /^Library/ });
  return native;
}

const sidebar = () => within(screen.getByRole('region', { name: 'Setlists' }));
const rowTitles = () => [...document.querySelectorAll('.setlist-row .setlist-title')].map((el) => el.textContent);

describe('setlists', () => {
  it('creates a setlist with a trimmed name and opens it', async () => {
    const native = await start();
    fireEvent.click(screen.getByRole('button', { name: 'New or import setlist' }));
    fireEvent.click(screen.getByRole('button', { name: /New setlist/ }));
    const create = screen.getByRole('button', { name: 'Create' }) as HTMLButtonElement;
    fireEvent.change(screen.getByPlaceholderText('Setlist name'), { target: { value: '   ' } });
    expect(create.disabled).toBe(true);
    fireEvent.change(screen.getByPlaceholderText('Setlist name'), { target: { value: '  Warm up ' } });
    fireEvent.click(create);
    expect(await screen.findByRole('heading', { name: 'Warm up' })).toBeTruthy();
    expect(native.state.setlists).toEqual([{ id: expect.stringMatching(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/), name: 'Warm up', songIds: [] }]);
    expect(screen.getByText(/This setlist is empty/)).toBeTruthy();
  });

  it('reorders, removes, shows missing songs and renames from the header', async () => {
    const native = await start({ setlists: [list('x', 'Set', ['/s/a', '/gone', '/s/b', '/s/a'])] });
    fireEvent.click(sidebar().getByRole('button', { name: /Set/ }));
    expect(screen.getByText('4 songs, 2:30')).toBeTruthy();
    expect(rowTitles()).toEqual(['Alpha', '(missing song, no longer in library)', 'Beta', 'Alpha']);

    const saves = () => native.argsOf('save_setlists').length;
    fireEvent.click(screen.getAllByTitle('Move up')[0]!);
    fireEvent.click(screen.getAllByTitle('Move down')[3]!);
    expect(saves()).toBe(0);
    fireEvent.click(screen.getAllByTitle('Move down')[0]!);
    await waitFor(() => expect(native.state.setlists[0]!.songIds).toEqual(['/gone', '/s/a', '/s/b', '/s/a']));
    fireEvent.click(screen.getAllByTitle('Remove')[1]!);
    await waitFor(() => expect(native.state.setlists[0]!.songIds).toEqual(['/gone', '/s/b']));

    fireEvent.doubleClick(screen.getByRole('heading', { name: 'Set' }));
    const field = screen.getByRole('textbox', { name: 'Setlist name' });
    fireEvent.change(field, { target: { value: '  ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.getByRole('heading', { name: 'Set' })).toBeTruthy();
    const before = saves();
    fireEvent.click(screen.getByRole('button', { name: 'Rename' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Setlist name' }), { target: { value: 'Encore ' } });
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Setlist name' }), { key: 'Enter' });
    await waitFor(() => expect(native.state.setlists[0]!.name).toBe('Encore'));
    expect(saves()).toBe(before + 1);
  });

  it('renames from the sidebar menu and deletes after the question', async () => {
    let answer = false;
    const native = await start(
      { setlists: [list('x', 'Old', []), list('y', 'Other', [])] },
      { 'dialog:confirm': () => answer },
    );
    fireEvent.contextMenu(sidebar().getByRole('button', { name: /^Old/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Rename' }));
    const field = sidebar().getByRole('textbox', { name: 'Rename setlist' });
    fireEvent.change(field, { target: { value: 'New' } });
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(sidebar().getByRole('button', { name: /^Old/ })).toBeTruthy();
    expect(native.argsOf('save_setlists')).toHaveLength(0);

    fireEvent.contextMenu(sidebar().getByRole('button', { name: /^Old/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Rename' }));
    fireEvent.change(sidebar().getByRole('textbox', { name: 'Rename setlist' }), { target: { value: ' New ' } });
    fireEvent.blur(sidebar().getByRole('textbox', { name: 'Rename setlist' }));
    await waitFor(() => expect(native.state.setlists.map((s) => s.name)).toEqual(['New', 'Other']));

    fireEvent.contextMenu(sidebar().getByRole('button', { name: /^New(?! or)/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Delete...' }));
    await waitFor(() => expect(native.requests.filter((r) => r.dialog === 'confirm').at(-1)).toMatchObject({
      title: 'Delete setlist',
      message: 'Delete the setlist "New"?',
    }));
    expect(native.state.setlists).toHaveLength(2);
    answer = true;
    fireEvent.contextMenu(sidebar().getByRole('button', { name: /^New(?! or)/ }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Delete...' }));
    await waitFor(() => expect(native.state.setlists.map((s) => s.name)).toEqual(['Other']));
  });

  it('builds a dynamic setlist with a live count and refreshes it', async () => {
    const native = await start();
    fireEvent.click(screen.getByRole('button', { name: 'New or import setlist' }));
    fireEvent.click(screen.getByRole('button', { name: /Dynamic setlist/ }));
    const dialog = within(screen.getByRole('dialog', { name: 'New dynamic setlist' }));
    expect(dialog.getByText('3 songs match')).toBeTruthy();
    fireEvent.change(dialog.getByRole('textbox', { name: 'Name' }), { target: { value: 'Short' } });
    fireEvent.change(dialog.getByRole('spinbutton', { name: 'Max songs' }), { target: { value: '1' } });
    // Only a limit: the rules are still empty.
    expect((dialog.getByRole('button', { name: 'Create' }) as HTMLButtonElement).disabled).toBe(true);
    expect(dialog.getByText('1 songs match')).toBeTruthy();
    fireEvent.change(dialog.getByRole('spinbutton', { name: 'Max songs' }), { target: { value: '' } });
    fireEvent.click(dialog.getByRole('button', { name: '1980s' }));
    expect(dialog.getByText('2 songs match')).toBeTruthy();
    fireEvent.change(dialog.getAllByRole('spinbutton', { name: 'to' })[1]!, { target: { value: '0.8' } });
    expect(dialog.getByText('1 songs match')).toBeTruthy();
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(dialog.getByRole('button', { name: 'Create' }));

    await screen.findByRole('heading', { name: 'Short' });
    expect(native.state.setlists[0]).toMatchObject({
      name: 'Short',
      songIds: ['/s/c'],
      rules: { decades: ['1980s'], lengthMaxSec: 48, limit: null, genres: [], instrument: '' },
    });
    expect(screen.getByText('Dynamic')).toBeTruthy();

    // New matching songs join on refresh, in library order.
    native.state.songs = [song({ path: '/s/d', year: '1981', songLengthMs: 10_000 }), ...songs];
    fireEvent.click(screen.getByRole('button', { name: 'Rescan library' }));
    await waitFor(() => expect(screen.getByRole('button', { name: /^Library/ }).textContent).toContain('4'));
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    expect(await screen.findByText('Refreshed "Short" (2 songs)')).toBeTruthy();
    await waitFor(() => expect(native.state.setlists[0]!.songIds).toEqual(['/s/d', '/s/c']));
  });

  it('exports through the save dialog and reports failures', async () => {
    let failing = false;
    const native = await start(
      { setlists: [list('x', '', ['/s/a'])] },
      {
        'dialog:save': () => '/out/file.setlist',
        export_setlist: () => {
          if (failing) throw new Error('Permission denied (os error 13)');
        },
      },
    );
    fireEvent.click(sidebar().getAllByRole('button')[1]!);
    fireEvent.click(screen.getByRole('button', { name: 'Export Setlist' }));
    fireEvent.click(screen.getByRole('button', { name: /Clone Hero setlist/ }));
    expect(await screen.findByText('Exported ""')).toBeTruthy();
    expect(native.requests.find((r) => r.dialog === 'save')).toEqual({
      dialog: 'save',
      title: 'Export setlist',
      filters: [{ name: 'Clone Hero setlist', extensions: ['setlist'] }],
      defaultName: 'setlist.setlist',
    });
    expect(native.argsOf('export_setlist')).toEqual([{ setlistId: 'x', dest: '/out/file.setlist', format: 'setlist' }]);

    failing = true;
    fireEvent.click(screen.getByRole('button', { name: 'Export Setlist' }));
    fireEvent.click(screen.getByRole('button', { name: /YARG playlist/ }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('Export failed: Permission denied (os error 13). Choose another place and try again.');
    failing = false;
    fireEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(native.argsOf('export_setlist')).toHaveLength(3));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('asks for a library folder before importing', async () => {
    const native = await start({ settings: { libraryPaths: [], downloadPath: null, previewVolume: 1 } });
    fireEvent.click(screen.getByRole('button', { name: 'New or import setlist' }));
    fireEvent.click(screen.getByRole('button', { name: /Import setlist/ }));
    expect(await screen.findByText('Add a library folder first so imported songs have somewhere to go.')).toBeTruthy();
    expect(native.requests.some((r) => r.dialog === 'open')).toBe(false);
  });

  it('imports a bundle, showing failures in the dialog', async () => {
    let fail = true;
    const imported = list('imp', 'Shared', ['/s/a', '/s/new']);
    const native = await start(
      {},
      {
        'dialog:open': () => '/tmp/shared.setlistx',
        import_setlist: () => {
          if (fail) throw new Error('Not a setlist bundle');
          native.state.songs = [...songs, song({ path: '/s/new', name: 'New one' })];
          native.state.setlists = [imported];
          return { setlist: imported, missing: 1 };
        },
      },
    );
    fireEvent.click(screen.getByRole('button', { name: 'New or import setlist' }));
    fireEvent.click(screen.getByRole('button', { name: /Import setlist/ }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'Not a setlist bundle');
    expect(native.requests.find((r) => r.dialog === 'open')).toEqual({
      dialog: 'open',
      title: 'Import setlist',
      filters: [{ name: 'Setlist', extensions: ['setlistx'] }],
    });
    expect(native.argsOf('import_setlist')).toEqual([{ src: '/tmp/shared.setlistx', destDir: '/songs' }]);

    fail = false;
    fireEvent.click(screen.getByRole('button', { name: /Import setlist/ }));
    expect(await screen.findByText('Imported "Shared" (1 song(s) could not be added)')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Shared' })).toBeTruthy();
    expect(rowTitles()).toEqual(['Alpha', 'New one']);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(native.argsOf('save_setlists')).toHaveLength(0);
  });
});
