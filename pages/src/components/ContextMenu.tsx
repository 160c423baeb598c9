import { useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';

interface ContextMenuProps {
  x: number;
  y: number;
  onClose: () => void;
  children: ReactNode;
}

/**
 * A floating menu at the pointer, kept inside the window. It closes on a press
 * outside it, on any scroll and on Escape.
 */
export function ContextMenu({ x, y, onClose, children }: ContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);

  // After every layout, since opening a sub-list changes the menu's height.
  useLayoutEffect(() => {
    const menu = ref.current;
    if (!menu) return;
    const { width, height } = menu.getBoundingClientRect();
    menu.style.left = `${Math.max(4, Math.min(x, window.innerWidth - width - 8))}px`;
    menu.style.top = `${Math.max(4, Math.min(y, window.innerHeight - height - 8))}px`;
  });

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (!ref.current?.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('mousedown', onPress, true);
    window.addEventListener('keydown', onKey);
    // From the next frame on: the right-click that opened the menu may have
    // scrolled its row into view, and that scroll must not close it.
    const frame = requestAnimationFrame(() => window.addEventListener('scroll', onClose, true));
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('scroll', onClose, true);
      window.removeEventListener('keydown', onKey);
    };
  }, [onClose]);

  return (
    <div ref={ref} className="context-menu" role="menu" style={{ left: x, top: y }}>
      {children}
    </div>
  );
}

interface MenuItemProps {
  onSelect?: () => void;
  disabled?: boolean;
  danger?: boolean;
  indent?: boolean;
  children: ReactNode;
}

export function MenuItem({ onSelect, disabled, danger, indent, children }: MenuItemProps) {
  const classes = ['menu-item', danger && 'danger', indent && 'indent'].filter(Boolean).join(' ');
  return (
    <button type="button" role="menuitem" className={classes} disabled={disabled} onClick={onSelect}>
      {children}
    </button>
  );
}

export function MenuSeparator() {
  return <div className="menu-separator" role="separator" />;
}
