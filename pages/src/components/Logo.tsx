import { Fragment, useId } from 'react';

const rows = [7, 12, 17];

/** The application mark: a warm tile with three dots beside three bars, like a setlist. */
export function Logo({ size = 22 }: { size?: number }) {
  // Ids end up in url(#...), so keep them to plain characters.
  const gradient = `logo-${useId().replace(/[^\w-]/g, '')}`;
  return (
    <svg className="logo" width={size} height={size} viewBox="0 0 24 24" aria-hidden="true">
      <defs>
        <linearGradient id={gradient} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#f0a857" />
          <stop offset="1" stopColor="#d8852f" />
        </linearGradient>
      </defs>
      <rect width="24" height="24" rx="5.5" fill={`url(#${gradient})`} />
      <g fill="#16181d">
        {rows.map((y) => (
          <Fragment key={y}>
            <circle cx="6.8" cy={y} r="1.55" />
            <rect x="10.2" y={y - 1.3} width="8.6" height="2.6" rx="1.3" />
          </Fragment>
        ))}
      </g>
    </svg>
  );
}
