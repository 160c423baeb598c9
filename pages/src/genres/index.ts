import { NOVELTY_OTHER, type CanonicalGenre, type TableGenre } from './canonical';
import { GENRE_FAMILIES } from './table.generated';

export { CANONICAL_GENRES, NOVELTY_OTHER, type CanonicalGenre } from './canonical';

// Built once when the pages load. Every accepted spelling is a key of its own,
// so a lookup never folds separators, accents or punctuation.
const TABLE: ReadonlyMap<string, TableGenre> = new Map(
  (Object.keys(GENRE_FAMILIES) as TableGenre[]).flatMap((genre) =>
    GENRE_FAMILIES[genre].flatMap((family) => family.map((spelling) => [spelling, genre] as const)),
  ),
);

/**
 * The canonical genre of a song's free-text genre: one exact probe on the
 * trimmed, lower-cased text. Unknown spellings, novelty and leftovers all give
 * "Novelty/Other"; the result is never empty.
 */
export function canonicalGenre(raw: string | null | undefined): CanonicalGenre {
  const genre = TABLE.get((raw ?? '').trim().toLowerCase());
  return genre === undefined || genre === 'Novelty' || genre === 'Other' ? NOVELTY_OTHER : genre;
}
