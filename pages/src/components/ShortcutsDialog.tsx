import { Dialog } from './Dialog';

const shortcuts: Array<[string, string]> = [
  ['/', 'Focus the search box'],
  ['Ctrl / Cmd + A', 'Select all visible songs'],
  ['↑ / ↓', 'Move selection in the library'],
  ['Space or P', 'Play / stop preview of the selected song'],
  ['Delete', 'Move selected song(s) to trash'],
  ['Esc', 'Clear the search, selection, or close a dialog'],
  ['?', 'Show this shortcuts list'],
];

export function ShortcutsDialog({ onClose }: { onClose: () => void }) {
  return (
    <Dialog
      title="Keyboard shortcuts"
      onClose={onClose}
      footer={
        <button type="button" onClick={onClose}>
          Close
        </button>
      }
    >
      <table className="shortcuts">
        <tbody>
          {shortcuts.map(([key, meaning]) => (
            <tr key={key}>
              <td>
                <kbd>{key}</kbd>
              </td>
              <td>{meaning}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </Dialog>
  );
}
