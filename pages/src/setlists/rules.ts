// Dynamic setlists: the rules object stored (opaquely) with the setlist, and
// the evaluation that turns the library into the setlist's song ids.
import type { Song } from '../api';
import { canonicalGenre } from '../genres';
import { decadeOf } from '../text/format';
import { stripTags } from '../text/songText';

export interface Rules {
  genres: string[];
  decades: string[];
  yearMin: number | null;
  yearMax: number | null;
  sources: string[];
  charters: string[];
  instrument: string;
  diffMin: number | null;
  diffMax: number | null;
  lengthMinSec: number | null;
  lengthMaxSec: number | null;
  limit: number | null;
}

export const defaultRules: Rules = {
  genres: [],
  decades: [],
  yearMin: null,
  yearMax: null,
  sources: [],
  charters: [],
  instrument: '',
  diffMin: null,
  diffMax: null,
  lengthMinSec: null,
  lengthMaxSec: null,
  limit: null,
};

/** Difficulty bounds and the limit alone select nothing. */
export function rulesEmpty(rules: Rules): boolean {
  return (
    rules.genres.length === 0 &&
    rules.decades.length === 0 &&
    rules.sources.length === 0 &&
    rules.charters.length === 0 &&
    rules.yearMin === null &&
    rules.yearMax === null &&
    rules.lengthMinSec === null &&
    rules.lengthMaxSec === null &&
    rules.instrument === ''
  );
}

const strings = (value: unknown) => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []);
const numberOrNull = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);

/** A stored rules object read defensively: the file may have been edited by hand. */
export function readRules(value: unknown): Rules | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const r = value as Record<string, unknown>;
  return {
    genres: strings(r.genres),
    decades: strings(r.decades),
    yearMin: numberOrNull(r.yearMin),
    yearMax: numberOrNull(r.yearMax),
    sources: strings(r.sources),
    charters: strings(r.charters),
    instrument: typeof r.instrument === 'string' ? r.instrument : '',
    diffMin: numberOrNull(r.diffMin),
    diffMax: numberOrNull(r.diffMax),
    lengthMinSec: numberOrNull(r.lengthMinSec),
    lengthMaxSec: numberOrNull(r.lengthMaxSec),
    limit: numberOrNull(r.limit),
  };
}

const within = (value: number, min: number | null, max: number | null) =>
  (min === null || value >= min) && (max === null || value <= max);

function matches(song: Song, rules: Rules): boolean {
  if (rules.genres.length > 0 && !rules.genres.includes(canonicalGenre(song.genre))) return false;
  if (rules.decades.length > 0 && !rules.decades.includes(decadeOf(song.year))) return false;
  if (rules.yearMin !== null || rules.yearMax !== null) {
    const year = Number.parseInt(song.year, 10);
    if (Number.isNaN(year) || !within(year, rules.yearMin, rules.yearMax)) return false;
  }
  if (rules.sources.length > 0) {
    const icon = song.icon.toLowerCase();
    if (!rules.sources.some((source) => source.toLowerCase() === icon)) return false;
  }
  if (rules.charters.length > 0 && !rules.charters.includes(stripTags(song.charter).trim())) return false;
  if (rules.instrument !== '') {
    // The exact key: aliases do not count here.
    const tier = Object.hasOwn(song.difficulties, rules.instrument) ? song.difficulties[rules.instrument]! : -1;
    if (!(tier >= 0) || !within(tier, rules.diffMin, rules.diffMax)) return false;
  }
  return within(song.songLengthMs / 1000, rules.lengthMinSec, rules.lengthMaxSec);
}

/** The ids of the matching songs in library order, cut to the limit. */
export function evaluate(songs: readonly Song[], rules: Rules): string[] {
  const kept = songs.filter((song) => matches(song, rules));
  const limited = rules.limit !== null && rules.limit > 0 ? kept.slice(0, rules.limit) : kept;
  return limited.map((song) => song.id);
}
