// The instruments the pages know, in display order, with the names under which
// they appear in difficulty maps.

const instrumentTable: ReadonlyArray<{ key: string; label: string; aliases: readonly string[] }> = [
  { key: 'guitar', label: 'Guitar', aliases: ['guitar'] },
  { key: 'rhythm', label: 'Rhythm', aliases: ['rhythm'] },
  { key: 'bass', label: 'Bass', aliases: ['bass'] },
  { key: 'guitar_coop', label: 'Co-op Guitar', aliases: ['guitar_coop', 'guitarcoop'] },
  { key: 'keys', label: 'Keys', aliases: ['keys'] },
  { key: 'drums', label: 'Drums', aliases: ['drums'] },
  { key: 'drums_real', label: 'Pro Drums', aliases: ['drums_real', 'real_drums'] },
  { key: 'guitarghl', label: 'GHL Guitar', aliases: ['guitarghl', 'guitar_ghl'] },
  { key: 'bassghl', label: 'GHL Bass', aliases: ['bassghl', 'bass_ghl'] },
  { key: 'rhythm_ghl', label: 'GHL Rhythm', aliases: ['rhythm_ghl', 'rhythmghl'] },
  { key: 'guitar_coop_ghl', label: 'GHL Co-op Guitar', aliases: ['guitar_coop_ghl', 'guitarcoopghl'] },
  { key: 'real_guitar', label: 'Pro Guitar', aliases: ['real_guitar', 'real_guitar_22', 'proguitar'] },
  { key: 'real_bass', label: 'Pro Bass', aliases: ['real_bass', 'real_bass_22', 'probass'] },
  { key: 'real_keys', label: 'Pro Keys', aliases: ['real_keys', 'keys_real', 'pro_keys', 'prokeys'] },
  { key: 'vocals', label: 'Vocals', aliases: ['vocals'] },
  { key: 'vocals_harm', label: 'Harmonies', aliases: ['vocals_harm', 'harmonies', 'harm'] },
];

/** Canonical keys in display order. */
export const instrumentOrder: readonly string[] = instrumentTable.map((row) => row.key);

const byAlias = new Map(instrumentTable.flatMap((row) => row.aliases.map((alias) => [alias, row.key] as const)));
const labels = new Map(instrumentTable.map((row) => [row.key, row.label]));
const rank = new Map(instrumentOrder.map((key, i) => [key, i]));

export function canonicalInstrument(name: string): string | undefined {
  // Most names are stored in lower case already.
  return byAlias.get(name) ?? byAlias.get(name.toLowerCase());
}

export function instrumentLabel(key: string): string {
  return labels.get(key) ?? key;
}

/** Keys present in a difficulty map: known names whose tier is 0 or more. */
export function instrumentSet(difficulties: Readonly<Record<string, number>>): Set<string> {
  const keys = new Set<string>();
  for (const name in difficulties) {
    const key = difficulties[name]! >= 0 ? canonicalInstrument(name) : undefined;
    if (key) keys.add(key);
  }
  return keys;
}

export interface Difficulty {
  key: string;
  label: string;
  tier: number;
}

/** One row per present instrument, its highest tier, in display order. */
export function difficultyList(difficulties: Readonly<Record<string, number>>): Difficulty[] {
  const best = new Map<string, number>();
  for (const [name, tier] of Object.entries(difficulties)) {
    const key = tier >= 0 ? canonicalInstrument(name) : undefined;
    if (key) best.set(key, Math.max(tier, best.get(key) ?? 0));
  }
  return [...best]
    .sort(([a], [b]) => rank.get(a)! - rank.get(b)!)
    .map(([key, tier]) => ({ key, label: instrumentLabel(key), tier }));
}

/** Six pips; how many are lit for a tier. */
export const tierPips = 6;

export function litPips(tier: number): number {
  return Math.min(Math.max(tier, 0), tierPips);
}
