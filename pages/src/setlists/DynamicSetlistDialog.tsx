import { useMemo, useState, type ReactNode } from 'react';
import type { Song } from '../api';
import { Dialog } from '../components/Dialog';
import { filterChoices } from '../library/choices';
import { indexSongs } from '../library/songIndex';
import { instrumentLabel, instrumentOrder } from '../text/instruments';
import { defaultRules, evaluate, rulesEmpty, type Rules } from './rules';

interface DynamicSetlistDialogProps {
  songs: readonly Song[];
  onCreate: (name: string, rules: Rules) => void;
  onClose: () => void;
}

/** An emptied field is null; anything else its numeric value. */
const numberOf = (text: string) => (text.trim() === '' || Number.isNaN(Number(text)) ? null : Number(text));

/** Instruments some song has under exactly that key. */
function exactInstruments(songs: readonly Song[]): string[] {
  const present = new Set<string>();
  for (const song of songs) {
    for (const [key, tier] of Object.entries(song.difficulties)) if (tier >= 0) present.add(key);
  }
  return instrumentOrder.filter((key) => present.has(key));
}

function toggle(list: readonly string[], value: string): string[] {
  return list.includes(value) ? list.filter((v) => v !== value) : [...list, value];
}

export function DynamicSetlistDialog({ songs, onCreate, onClose }: DynamicSetlistDialogProps) {
  const [name, setName] = useState('');
  const [rules, setRules] = useState<Rules>(defaultRules);
  const choices = useMemo(() => filterChoices(indexSongs(songs)), [songs]);
  const instruments = useMemo(() => exactInstruments(songs), [songs]);
  const matching = useMemo(() => evaluate(songs, rules).length, [songs, rules]);
  const change = (fields: Partial<Rules>) => setRules((current) => ({ ...current, ...fields }));
  const trimmed = name.trim();
  const canCreate = trimmed !== '' && !rulesEmpty(rules);

  const numberField = (label: string, value: number | null, set: (value: number | null) => void, min?: number, max?: number) => (
    <input
      type="number"
      aria-label={label}
      placeholder={label}
      min={min}
      max={max}
      value={value ?? ''}
      onChange={(event) => set(numberOf(event.target.value))}
    />
  );
  const minutes = (seconds: number | null) => (seconds === null ? null : seconds / 60);
  const seconds = (value: number | null) => (value === null ? null : Math.round(value * 60));

  return (
    <Dialog
      title="New dynamic setlist"
      onClose={onClose}
      closeOnEscape={false}
      className="dynamic-dialog"
      footer={
        <>
          <span className="dim match-count">{matching} songs match</span>
          <span className="filter-spacer" />
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={!canCreate} onClick={() => onCreate(trimmed, rules)}>
            Create
          </button>
        </>
      }
    >
      <p className="dim">
        Builds a setlist from songs matching these rules. You can refresh it later to pull in newly matching songs.
      </p>
      <Row label="Name">
        <input
          type="text"
          aria-label="Name"
          autoFocus
          placeholder="e.g. Fast 80s Rock"
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
      </Row>
      <Row label="Genres">
        <Chips options={choices.genres} chosen={rules.genres} onToggle={(g) => change({ genres: toggle(rules.genres, g) })} />
      </Row>
      <Row label="Decades">
        <Chips options={choices.decades} chosen={rules.decades} onToggle={(d) => change({ decades: toggle(rules.decades, d) })} />
      </Row>
      <Row label="Year range">
        {numberField('from', rules.yearMin, (yearMin) => change({ yearMin }))}
        {numberField('to', rules.yearMax, (yearMax) => change({ yearMax }))}
      </Row>
      <Row label="Difficulty">
        <select aria-label="Instrument" value={rules.instrument} onChange={(event) => change({ instrument: event.target.value })}>
          <option value="">Any instrument</option>
          {instruments.map((key) => (
            <option key={key} value={key}>
              {instrumentLabel(key)}
            </option>
          ))}
        </select>
        {numberField('min', rules.diffMin, (diffMin) => change({ diffMin }), 0, 6)}
        {numberField('max', rules.diffMax, (diffMax) => change({ diffMax }), 0, 6)}
      </Row>
      <Row label="Length (min)">
        {numberField('from', minutes(rules.lengthMinSec), (v) => change({ lengthMinSec: seconds(v) }), 0)}
        {numberField('to', minutes(rules.lengthMaxSec), (v) => change({ lengthMaxSec: seconds(v) }), 0)}
      </Row>
      <Row label="Source">
        <select aria-label="Source" value={rules.sources[0] ?? ''} onChange={(event) => change({ sources: event.target.value ? [event.target.value] : [] })}>
          <option value="">Any source</option>
          {choices.icons.map((icon) => (
            <option key={icon} value={icon}>
              {icon}
            </option>
          ))}
        </select>
      </Row>
      <Row label="Charter">
        <select aria-label="Charter" value={rules.charters[0] ?? ''} onChange={(event) => change({ charters: event.target.value ? [event.target.value] : [] })}>
          <option value="">Any charter</option>
          {choices.charters.map((charter) => (
            <option key={charter} value={charter}>
              {charter}
            </option>
          ))}
        </select>
      </Row>
      <Row label="Max songs">
        <input
          type="number"
          aria-label="Max songs"
          placeholder="no limit"
          min={1}
          value={rules.limit ?? ''}
          onChange={(event) => change({ limit: numberOf(event.target.value) })}
        />
      </Row>
    </Dialog>
  );
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="rule-row">
      <span className="rule-label">{label}</span>
      <div className="rule-controls">{children}</div>
    </div>
  );
}

function Chips({ options, chosen, onToggle }: { options: readonly string[]; chosen: readonly string[]; onToggle: (value: string) => void }) {
  if (options.length === 0) return <span className="dim">None in library</span>;
  return (
    <div className="chips">
      {options.map((option) => (
        <button
          key={option}
          type="button"
          className={chosen.includes(option) ? 'chip toggle on' : 'chip toggle'}
          aria-pressed={chosen.includes(option)}
          onClick={() => onToggle(option)}
        >
          {option}
        </button>
      ))}
    </div>
  );
}
