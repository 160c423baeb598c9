import type { View } from '../view';
import { Logo } from './Logo';

interface SidebarProps {
  view: View;
  onNavigate: (view: View) => void;
}

export function Sidebar({ view, onNavigate }: SidebarProps) {
  return (
    <nav className="sidebar">
      <div className="brand">
        <Logo size={22} />
        <span className="brand-word">Brevanta</span>
      </div>
      <div className="sidebar-fill" />
      <div className="sidebar-footer">
        <button
          type="button"
          className={view === 'settings' ? 'nav-item active' : 'nav-item'}
          aria-current={view === 'settings' ? 'page' : undefined}
          onClick={() => onNavigate('settings')}
        >
          <span className="nav-icon" aria-hidden="true">
            ⚙
          </span>
          Settings
        </button>
      </div>
    </nav>
  );
}
