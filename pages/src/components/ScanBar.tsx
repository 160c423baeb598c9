import type { ScanProgress } from '../api';

export function ScanBar({ scan }: { scan: ScanProgress }) {
  const fill = scan.total > 0 ? Math.round((scan.done / scan.total) * 100) : 30;
  return (
    <div className="scan-bar" role="status">
      <div className="scan-label">
        {`Scanning... ${scan.done}/${scan.total > 0 ? scan.total : '?'} `}
        <span className="dim">{scan.current}</span>
      </div>
      <div className="scan-track">
        <div className="scan-fill" style={{ width: `${fill}%` }} />
      </div>
    </div>
  );
}
