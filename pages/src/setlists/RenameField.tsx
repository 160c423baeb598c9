import { useEffect, useRef } from 'react';

/** The sidebar's inline name field: Enter commits, Escape cancels, leaving it commits. */
export function RenameField({ name, onCommit, onCancel }: { name: string; onCommit: (text: string) => void; onCancel: () => void }) {
  const ref = useRef<HTMLInputElement>(null);
  // Set once Enter or Escape ended the edit, so the blur that follows does nothing.
  const ended = useRef(false);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const end = (action: () => void) => {
    if (ended.current) return;
    ended.current = true;
    action();
  };
  return (
    <input
      ref={ref}
      type="text"
      className="sidebar-rename"
      aria-label="Rename setlist"
      defaultValue={name}
      onKeyDown={(event) => {
        if (event.key === 'Enter') end(() => onCommit(event.currentTarget.value));
        else if (event.key === 'Escape') end(onCancel);
      }}
      onBlur={(event) => end(() => onCommit(event.currentTarget.value))}
    />
  );
}
