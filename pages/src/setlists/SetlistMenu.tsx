import type { Setlist } from '../api';
import { ContextMenu, MenuItem, MenuSeparator } from '../components/ContextMenu';

export interface SetlistMenuTarget {
  setlist: Setlist;
  x: number;
  y: number;
}

interface SetlistMenuProps {
  target: SetlistMenuTarget;
  onClose: () => void;
  onRename: (setlist: Setlist) => void;
  onExport: (setlist: Setlist) => void;
  onDelete: (setlist: Setlist) => void;
}

export function SetlistMenu({ target, onClose, onRename, onExport, onDelete }: SetlistMenuProps) {
  const run = (action: (setlist: Setlist) => void) => () => {
    onClose();
    action(target.setlist);
  };
  return (
    <ContextMenu x={target.x} y={target.y} onClose={onClose}>
      <MenuItem onSelect={run(onRename)}>Rename</MenuItem>
      <MenuItem onSelect={run(onExport)}>Export Setlist</MenuItem>
      <MenuSeparator />
      <MenuItem danger onSelect={run(onDelete)}>
        Delete...
      </MenuItem>
    </ContextMenu>
  );
}
