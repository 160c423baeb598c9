import { litPips, tierPips } from '../text/instruments';

export function TierMeter({ tier }: { tier: number }) {
  const lit = litPips(tier);
  return (
    <span className="tier-meter" role="meter" aria-valuemin={0} aria-valuemax={tierPips} aria-valuenow={lit}>
      {Array.from({ length: tierPips }, (_, i) => (
        <span key={i} className={i < lit ? 'pip lit' : 'pip'} />
      ))}
    </span>
  );
}
