import { describe, expect, it } from 'vitest';
import baseText from '../../scripts/genres/base.txt?raw';
import { buildTable, expandFamily } from '../../scripts/genres/expand.mjs';
import { CANONICAL_GENRES, NOVELTY_OTHER } from './canonical';
import { GENRE_FAMILIES } from './table.generated';

describe('genre table generator', () => {
  it('builds the committed table from the base list without faults', () => {
    const table = buildTable(baseText);
    expect(table.errors).toEqual([]);
    // A stale table means base.txt was edited without running generate.mjs.
    expect(Object.fromEntries(table.genres.map(({ genre, families }) => [genre, families]))).toEqual(
      GENRE_FAMILIES,
    );
  });

  it('maps onto exactly the canonical genres, with Novelty and Other kept apart', () => {
    const expected = [...CANONICAL_GENRES.filter((genre) => genre !== NOVELTY_OTHER), 'Novelty', 'Other'];
    expect(Object.keys(GENRE_FAMILIES).sort()).toEqual(expected.sort());
    for (const families of Object.values(GENRE_FAMILIES)) expect(families.length).toBeGreaterThan(0);
  });

  it.each([
    ['alt.', ['alt', 'alt.', "alt'"]],
    ["r'n'b", ["r'n'b", 'r.n.b', 'r.n.b.', 'rnb']],
    ['12 bar_blues', ['12 bar blues', '12-bar blues', '12bar blues']],
    ['90s_grunge', ['90s grunge', "90's grunge"]],
    ['yé-yé', ['yé-yé', 'ye-ye']],
    ['3rd_wave', ['3rd wave', '3ʳᵈ wave']],
    ['a/b', ['a/b', 'b/a']],
    ['n\\/a', ['n/a']],
    ['oi!', ['oi!']],
  ])('expands %j exactly', (base, spellings) => {
    expect(expandFamily(base)).toEqual(spellings);
  });

  it.each([
    ['rock & roll', 18],
    ['1950s rock & roll', 108],
    ['16 bit core_chip tune', 27],
    ['d&b/breakbeat/jungle', 6],
    ["r'n'b/soul/funk", 24],
    ['nü metal', 6],
  ])('expands %j to %i distinct spellings', (base, size) => {
    const family = expandFamily(base);
    expect(family).toHaveLength(size);
    expect(new Set(family).size).toBe(size);
  });

  it('rejects a spelling that two lines produce, naming both', () => {
    const { errors } = buildTable('[Rock]\nrock music\n[Pop]\nrock-music\n');
    expect(errors).toEqual(['line 4: "rock-music" (Pop) is already spelled on line 2 (Rock)']);
  });

  it.each([
    ['rock\n', 'line 1: "rock" comes before any [Genre] heading'],
    ['[Rock]\nRock\n', 'line 2: "Rock" is not lower case'],
    ['[Rock]\nhard  rock\n', 'line 2: "hard  rock": empty word (doubled, leading or trailing blank)'],
    ['[Rock]\na/b/c/d/e\n', 'line 2: "a/b/c/d/e": more than 4 slash parts'],
  ])('reports a faulty base %j', (text, error) => {
    expect(buildTable(text).errors).toEqual([error]);
  });
});
