import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Settings } from '../api';
import { App } from '../App';
import { fakeBridge } from '../test/fakeBridge';
import { fakeNative, song } from '../test/fakeNative';
import { SettingsView } from './SettingsView';

type Handlers = Parameters<typeof fakeBridge>[0];

const settingsBridge = (settings: Settings, extra: Handlers = {}) => fakeNative({ settings }, extra);

async function openSettings(bridge: ReturnType<typeof fakeBridge>) {
  render(<App api={bridge.api} />);
  fireEvent.click(await screen.findByRole('button', { name: 'Settings' }));
  return screen.getByRole('heading', { name: 'Settings' });
}

const folderRows = () => screen.queryAllByRole('listitem').map((row) => row.textContent);

describe('settings view', () => {
  it('shows only the loading text until the settings arrive', async () => {
    let answer: (settings: Settings) => void = () => {};
    const bridge = settingsBridge(
      { libraryPaths: [], downloadPath: null, previewVolume: null },
      { get_settings: () => new Promise<Settings>((resolve) => (answer = resolve)) },
    );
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

  it('says when the start-up load fails and loads again on Try again', async () => {
    // Every start-up call is made; one failing stops the page with the reason.
    let failures = 1;
    const bridge = settingsBridge(
      { libraryPaths: [], downloadPath: null, previewVolume: null },
      {
        get_setlists: () => {
          if (failures-- > 0) throw new Error('boom');
          return [];
        },
      },
    );
    render(<App api={bridge.api} />);
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('The library could not be loaded: boom. Try again');
    expect(screen.queryByText('Loading library...')).toBeNull();
    expect(bridge.requests.map((r) => r.cmd).sort()).toEqual([
      'get_cached_songs',
      'get_downloaded_md5s',
      'get_setlists',
      'get_settings',
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByRole('button', { name: 'Settings' })).toBeTruthy();
    expect(bridge.argsOf('get_settings')).toHaveLength(2);
  });

  it('puts the volume back and says so when saving it fails', async () => {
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
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain(
      'Could not save the preview volume: Read-only file system (os error 30). It is back to the previous volume',
    );
    expect(screen.getByText('50%')).toBeTruthy();
    expect(bridge.argsOf('set_preview_volume')).toEqual([{ volume: 0.07 }]);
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

  it('keeps the folder list when saving it fails, says why and saves again on Try again', async () => {
    let failures = 1;
    const bridge = settingsBridge(
      { libraryPaths: ['/a'], downloadPath: null, previewVolume: 1 },
      {
        'dialog:pickFolders': () => ['/b'],
        set_library_paths: ({ args }) => {
          if (failures-- > 0) throw new Error('Permission denied (os error 13)');
          return { libraryPaths: args?.paths as string[], downloadPath: null, previewVolume: 1 };
        },
      },
    );
    await openSettings(bridge);
    fireEvent.click(screen.getByRole('button', { name: 'Add folder...' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('Could not save the library folders: Permission denied (os error 13).');
    expect(folderRows()).toEqual(['/aRemove']);
    expect(bridge.argsOf('scan_library')).toHaveLength(0);

    fireEvent.click(within(alert).getByRole('button', { name: 'Try again' }));
    await waitFor(() => expect(folderRows()).toEqual(['/aRemove', '/bRemove']));
    // The rescan the addition asked for follows the retried save.
    await waitFor(() => expect(bridge.argsOf('scan_library')).toHaveLength(1));
    expect(screen.queryByRole('alert')).toBeNull();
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

  it('rescans with a progress bar and counts the songs indexed', async () => {
    let finish: () => void = () => {};
    const scanned = [song({ path: '/songs/a' }), song({ path: '/songs/b' })];
    const bridge = settingsBridge(
      { libraryPaths: ['/songs'], downloadPath: null, previewVolume: 1 },
      { scan_library: () => new Promise((resolve) => (finish = () => resolve(scanned))) },
    );
    await openSettings(bridge);
    expect(screen.getByText(/scans these folders/).textContent).toBe(
      'Brevanta scans these folders for Clone Hero / YARG songs. Currently 0 songs indexed.',
    );

    const [sidebarButton] = screen.getAllByRole('button', { name: 'Rescan library' });
    fireEvent.click(sidebarButton!);
    const busy = await screen.findAllByRole('button', { name: 'Scanning...' });
    expect(busy.map((b) => (b as HTMLButtonElement).disabled)).toEqual([true, true]);
    const bar = screen.getByText(/^Scanning\.\.\. /).closest('.scan-bar') as HTMLElement;
    expect(bar.textContent).toBe('Scanning... 0/? ');
    expect((bar.querySelector('.scan-fill') as HTMLElement).style.width).toBe('30%');

    act(() => bridge.events.dispatch('scan-progress', { done: 32, total: 96, current: 'Song Two' }));
    expect(bar.textContent).toBe('Scanning... 32/96 Song Two');
    expect((bar.querySelector('.scan-fill') as HTMLElement).style.width).toBe('33%');

    await act(async () => finish());
    expect(screen.queryByText(/^Scanning\.\.\. /)).toBeNull();
    expect(screen.getByText(/scans these folders/).textContent).toMatch(/ Currently 2 songs indexed\.$/);
    // A late event does not bring the bar back.
    act(() => bridge.events.dispatch('scan-progress', { done: 96, total: 96, current: '' }));
    expect(screen.queryByText(/^Scanning\.\.\. /)).toBeNull();
  });
});

function show(fields: Partial<Parameters<typeof SettingsView>[0]> = {}) {
  const props = {
    theme: 'dark' as const,
    onThemeChange: vi.fn(),
    previewVolume: 0.25,
    onPreviewVolumeChange: vi.fn(),
    libraryPaths: ['/a', '/b'],
    onAddFolders: vi.fn(),
    onRemoveFolder: vi.fn(),
    downloadFolder: '/b',
    onDownloadFolderChange: vi.fn(),
    songCount: 1234,
    scanning: false,
    onRescan: vi.fn(),
    ...fields,
  };
  render(<SettingsView {...props} />);
  return props;
}

describe('settings view, rendered alone', () => {
  it('shows the stored values and hands every choice to the page', () => {
    const props = show();
    expect(screen.getByText('25%')).toBeTruthy();
    expect(screen.getByText(/Currently 1,234 songs indexed/)).toBeTruthy();
    expect((screen.getByRole('radio', { name: '/b' }) as HTMLInputElement).checked).toBe(true);

    fireEvent.click(screen.getByRole('radio', { name: 'Light' }));
    fireEvent.change(screen.getByRole('slider', { name: 'Preview volume' }), { target: { value: '60' } });
    fireEvent.click(screen.getByRole('radio', { name: '/a' }));
    fireEvent.click(within(screen.getAllByRole('listitem')[1]!).getByRole('button', { name: 'Remove' }));
    fireEvent.click(screen.getByRole('button', { name: 'Rescan library' }));
    expect(props.onThemeChange).toHaveBeenCalledWith('light');
    expect(props.onPreviewVolumeChange).toHaveBeenCalledWith(60);
    expect(props.onDownloadFolderChange).toHaveBeenCalledWith('/a');
    expect(props.onRemoveFolder).toHaveBeenCalledWith('/b');
    expect(props.onRescan).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['while scanning', { scanning: true }, 'Scanning...'],
    ['without folders', { libraryPaths: [], downloadFolder: null }, 'Rescan library'],
  ])('cannot rescan %s', (_, fields, label) => {
    show(fields);
    expect((screen.getByRole('button', { name: label }) as HTMLButtonElement).disabled).toBe(true);
  });
});
