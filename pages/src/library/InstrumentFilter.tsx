import { useEffect, useRef, useState } from 'react';
import { instrumentLabel } from '../text/instruments';

interface InstrumentFilterProps {
  available: readonly string[];
  chosen: readonly string[];
  onChange: (chosen: string[]) => void;
}

export function InstrumentFilter({ available, chosen, onChange }: InstrumentFilterProps) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return undefined;
    const onPress = (event: MouseEvent) => {
      if (!ref.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);

  const toggle = (key: string) =>
    onChange(chosen.includes(key) ? chosen.filter((k) => k !== key) : [...chosen, key]);

  return (
    <div className="instrument-filter" ref={ref}>
      <button type="button" aria-expanded={open} onClick={() => setOpen(!open)}>
        {chosen.length > 0 ? `Instruments (${chosen.length}) ▾` : 'Instruments ▾'}
      </button>
      {open && (
        <div className="dropdown">
          {available.length === 0 ? (
            <p className="dropdown-hint">No instruments detected.</p>
          ) : (
            available.map((key) => (
              <label key={key} className="dropdown-row">
                <input type="checkbox" checked={chosen.includes(key)} onChange={() => toggle(key)} />
                {instrumentLabel(key)}
              </label>
            ))
          )}
          {chosen.length > 0 && (
            <button type="button" className="link dropdown-clear" onClick={() => onChange([])}>
              Clear
            </button>
          )}
        </div>
      )}
    </div>
  );
}
