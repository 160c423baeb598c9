import type { ReactNode } from 'react';
import { difficultyList } from '../text/instruments';
import { TierMeter } from './TierMeter';

/** One label/value row of a detail grid; an empty value shows as "-". */
export function Field({ label, children }: { label: string; children: ReactNode }) {
  const empty = children === '' || children === null || children === undefined || children === false;
  return (
    <>
      <dt>{label}</dt>
      <dd>{empty ? '-' : children}</dd>
    </>
  );
}

/** The tier of every instrument in the map; nothing when none is charted. */
export function Difficulties({ map }: { map: Readonly<Record<string, number>> }) {
  const rows = difficultyList(map);
  if (rows.length === 0) return null;
  return (
    <section className="detail-block">
      <h3>Difficulties</h3>
      {rows.map((row) => (
        <div key={row.key} className="difficulty-row">
          <span>{row.label}</span>
          <TierMeter tier={row.tier} />
        </div>
      ))}
    </section>
  );
}
