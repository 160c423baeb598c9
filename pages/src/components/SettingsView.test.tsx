import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Settings } from '../api';
import { App } from '../App';
import { fakeBridge } from '../test/fakeBridge';

type Handlers = Parameters<typeof fakeBridge>[0];

/** A native side that keeps settings the way the real one does. */
function settingsBridge(initial: Settings, extra: Handlers = {}) {
  let settings = { ...initial };
  return fakeBridge({
    get_settings: () => settings,
    set_library_paths: ({ args }) => (settings = { ...settings, libraryPaths: args?.paths as string[] }),
    set_download_path: ({ args }) => (settings = { ...settings, downloadPath: args?.path as string }),
    set_preview_volume: ({ args }) => (settings = { ...settings, previewVolume: args?.volume as number }),
    ...extra,
  });
}

async function openSettings(bridge: ReturnType<typeof fakeBridge>) {
  render(<App api={bridge.api} />);
  fireEvent.click(await screen.findByRole('button', { name: 'Settings' }));
  return screen.getByRole('heading', { name: 'Settings' });
}

const folderRows = () => screen.queryAllByRole('listitem').map((row) => row.textContent);

describe('settings view', () => {
  it('shows only the loading text until the settings arrive', async () => {
    let answer: (settings: Settings) => void = () => {};
    const bridge = fakeBridge({ get_settings: () => new Promise<Settings>((resolve) => (answer = resolve)) });
    render(<App api={bridge.api} />);

    expect(await screen.findByText('Loading library...')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Settings' })).toBeNull();

    await act(async () => answer({ libraryPaths: [], downloadPath: null, previewVolume: null }));
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(screen.queryByText('Loading library...')).toBeNull();
    expect((screen.getByRole('slider', { name: 'Preview volume' }) as HTMLInputElement).value).toBe('100');
    expect(screen.getByText(/^No folders added yet\./)).toBeTruthy();
    expect(screen.getByText('Add a library folder above to choose a download destination.')).toBeTruthy();
  });

  it('stays on the loading text when the start-up load fails', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    const bridge = fakeBridge({});
    render(<App api={bridge.api} />);
    await waitFor(() => expect(consoleError).toHaveBeenCalled());
    expect(screen.getByText('Loading library...')).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
    consoleError.mockRestore();
  });

  it('sends the slider value as a fraction', async () => {
    const bridge = settingsBridge({ libraryPaths: [], downloadPath: null, previewVolume: 0.35 });
    await openSettings(bridge);
    const slider = screen.getByRole('slider', { name: 'Preview volume' }) as HTMLInputElement;
    expect(slider.value).toBe('35');
    expect(screen.getByText('35%')).toBeTruthy();

    fireEvent.change(slider, { target: { value: '42' } });
    await waitFor(() => expect(bridge.argsOf('set_preview_volume')).toEqual([{ volume: 0.42 }]));
    expect(screen.getByText('42%')).toBeTruthy();
  });

  it('keeps the new volume when saving it fails', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    const bridge = settingsBridge(
      { libraryPaths: [], downloadPath: null, previewVolume: 0.5 },
      {
        set_preview_volume: () => {
          throw new Error('Read-only file system (os error 30)');
        },
      },
    );
    await openSettings(bridge);
    fireEvent.change(screen.getByRole('slider', { name: 'Preview volume' }), { target: { value: '7' } });
    await waitFor(() => expect(consoleError).toHaveBeenCalledWith('Failed to save preview volume'));
    expect(screen.getByText('7%')).toBeTruthy();
    consoleError.mockRestore();
  });

  it('adds picked folders without duplicates and removes folders', async () => {
    const picks = [['/b', '/a', '/b'], []];
    const bridge = settingsBridge(
      { libraryPaths: ['/a'], downloadPath: null, previewVolume: 1 },
      { 'dialog:pickFolders': () => picks.shift() },
    );
    await openSettings(bridge);
    expect(folderRows()).toEqual(['/aRemove']);

    fireEvent.click(screen.getByRole('button', { name: 'Add folder...' }));
    await waitFor(() => expect(folderRows()).toEqual(['/aRemove', '/bRemove']));
    expect(bridge.requests).toContainEqual({ dialog: 'pickFolders', title: 'Add song library folder' });
    expect(bridge.argsOf('set_library_paths')).toEqual([{ paths: ['/a', '/b'] }]);

    // Choosing nothing changes nothing.
    fireEvent.click(screen.getByRole('button', { name: 'Add folder...' }));
    await waitFor(() => expect(picks).toEqual([]));
    expect(bridge.argsOf('set_library_paths')).toHaveLength(1);

    const [firstRow] = screen.getAllByRole('listitem');
    fireEvent.click(within(firstRow!).getByRole('button', { name: 'Remove' }));
    await waitFor(() => expect(folderRows()).toEqual(['/bRemove']));
    expect(bridge.argsOf('set_library_paths')).toEqual([{ paths: ['/a', '/b'] }, { paths: ['/b'] }]);
  });

  it('keeps the folder list when saving it fails', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    const bridge = settingsBridge(
      { libraryPaths: ['/a'], downloadPath: null, previewVolume: 1 },
      {
        'dialog:pickFolders': () => ['/b'],
        set_library_paths: () => {
          throw new Error('Permission denied (os error 13)');
        },
      },
    );
    await openSettings(bridge);
    fireEvent.click(screen.getByRole('button', { name: 'Add folder...' }));
    await waitFor(() => expect(bridge.argsOf('set_library_paths')).toHaveLength(1));
    expect(folderRows()).toEqual(['/aRemove']);
    consoleError.mockRestore();
  });

  it('shows the first folder as the download folder while the stored one is gone', async () => {
    const bridge = settingsBridge({ libraryPaths: ['/a', '/b'], downloadPath: '/gone', previewVolume: 1 });
    await openSettings(bridge);
    const radio = (name: string) => screen.getByRole('radio', { name }) as HTMLInputElement;
    expect(radio('/a').checked).toBe(true);
    expect(bridge.argsOf('set_download_path')).toEqual([]);

    fireEvent.click(radio('/b'));
    expect(radio('/b').checked).toBe(true);
    await waitFor(() => expect(bridge.argsOf('set_download_path')).toEqual([{ path: '/b' }]));
  });

  it('applies and remembers the chosen theme', async () => {
    window.localStorage.setItem('theme', 'sepia');
    await openSettings(settingsBridge({ libraryPaths: [], downloadPath: null, previewVolume: 1 }));
    expect((screen.getByRole('radio', { name: 'System (match OS)' }) as HTMLInputElement).checked).toBe(true);
    expect(document.documentElement.dataset.theme).toBe('dark');

    fireEvent.click(screen.getByRole('radio', { name: 'OLED (true black)' }));
    expect(document.documentElement.dataset.theme).toBe('oled');
    expect(window.localStorage.getItem('theme')).toBe('oled');
  });
});
