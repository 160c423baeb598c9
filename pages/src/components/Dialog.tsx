import { useEffect, type ReactNode } from 'react';

interface DialogProps {
  title: string;
  onClose: () => void;
  children: ReactNode;
  footer?: ReactNode;
  /** The dynamic setlist dialog keeps its half-built rules on Escape. */
  closeOnEscape?: boolean;
  /** While set (an import runs) neither Escape nor the overlay closes it. */
  locked?: boolean;
  className?: string;
}

/** A centred box on a dimmed overlay; a press on the overlay or Escape closes it. */
export function Dialog({ title, onClose, children, footer, closeOnEscape = true, locked = false, className }: DialogProps) {
  useEffect(() => {
    if (!closeOnEscape || locked) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose, closeOnEscape, locked]);

  return (
    <div
      className="overlay"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && !locked) onClose();
      }}
    >
      <div className={className ? `dialog ${className}` : 'dialog'} role="dialog" aria-modal="true" aria-label={title}>
        <h2 className="dialog-title">{title}</h2>
        <div className="dialog-body">{children}</div>
        {footer !== undefined && <div className="dialog-footer">{footer}</div>}
      </div>
    </div>
  );
}
