import type { ReactNode } from 'react';
import { formatCount } from '../text/format';
import type { ThemeChoice } from '../theme';

const themeOptions: Array<{ value: ThemeChoice; label: string }> = [
  { value: 'system', label: 'System (match OS)' },
  { value: 'dark', label: 'Dark' },
  { value: 'oled', label: 'OLED (true black)' },
  { value: 'light', label: 'Light' },
];

interface SettingsViewProps {
  theme: ThemeChoice;
  onThemeChange: (theme: ThemeChoice) => void;
  previewVolume: number;
  onPreviewVolumeChange: (percent: number) => void;
  libraryPaths: string[];
  onAddFolders: () => void;
  onRemoveFolder: (path: string) => void;
  downloadFolder: string | null;
  onDownloadFolderChange: (path: string) => void;
  songCount: number;
  scanning: boolean;
  onRescan: () => void;
}

export function SettingsView(props: SettingsViewProps) {
  const volume = Math.round(props.previewVolume * 100);
  const hasFolders = props.libraryPaths.length > 0;
  return (
    <div className="settings">
      <h1>Settings</h1>

      <Section title="Appearance" description="Choose the colour theme.">
        <div className="radio-list">
          {themeOptions.map((option) => (
            <RadioRow
              key={option.value}
              name="theme"
              label={option.label}
              checked={props.theme === option.value}
              onSelect={() => props.onThemeChange(option.value)}
            />
          ))}
        </div>
      </Section>

      <Section title="Audio preview" description="Volume for the in-app song preview player.">
        <div className="volume">
          <input
            type="range"
            min={0}
            max={100}
            step={1}
            aria-label="Preview volume"
            value={volume}
            onChange={(event) => props.onPreviewVolumeChange(Number(event.target.value))}
          />
          <span className="volume-value">{volume}%</span>
        </div>
      </Section>

      <Section
        title="Library folders"
        description={
          'Brevanta scans these folders for Clone Hero / YARG songs.' +
          (hasFolders ? ` Currently ${formatCount(props.songCount)} songs indexed.` : '')
        }
        actions={
          <>
            <button type="button" className="primary" onClick={props.onAddFolders}>
              Add folder...
            </button>
            <button type="button" disabled={props.scanning || !hasFolders} onClick={props.onRescan}>
              {props.scanning ? 'Scanning...' : 'Rescan library'}
            </button>
          </>
        }
      >
        {hasFolders ? (
          <ul className="folder-list">
            {props.libraryPaths.map((path) => (
              <li key={path} className="folder-row">
                <span className="folder-path" title={path}>
                  {path}
                </span>
                <button type="button" onClick={() => props.onRemoveFolder(path)}>
                  Remove
                </button>
              </li>
            ))}
          </ul>
        ) : (
          <div className="empty-box">
            {'No folders added yet. Click "Add folder..." to point Brevanta at your songs.'}
          </div>
        )}
      </Section>

      <Section title="Default download folder" description="Songs and setlists you download are saved here.">
        {hasFolders ? (
          <div className="radio-list">
            {props.libraryPaths.map((path) => (
              <RadioRow
                key={path}
                name="download-folder"
                label={path}
                checked={props.downloadFolder === path}
                onSelect={() => props.onDownloadFolderChange(path)}
              />
            ))}
          </div>
        ) : (
          <div className="empty-box">Add a library folder above to choose a download destination.</div>
        )}
      </Section>
    </div>
  );
}

interface SectionProps {
  title: string;
  description: string;
  actions?: ReactNode;
  children: ReactNode;
}

function Section({ title, description, actions, children }: SectionProps) {
  return (
    <section className="settings-section">
      <div className="settings-heading">
        <h2>{title}</h2>
        {actions}
      </div>
      <p className="settings-description">{description}</p>
      {children}
    </section>
  );
}

interface RadioRowProps {
  name: string;
  label: string;
  checked: boolean;
  onSelect: () => void;
}

function RadioRow({ name, label, checked, onSelect }: RadioRowProps) {
  return (
    <label className={checked ? 'radio-row checked' : 'radio-row'}>
      <input type="radio" name={name} checked={checked} onChange={onSelect} />
      <span className="radio-label" title={label}>
        {label}
      </span>
    </label>
  );
}
