import { describe, expect, it } from 'vitest';
import { CANONICAL_GENRES, canonicalGenre, NOVELTY_OTHER } from '.';
import { GENRE_FAMILIES } from './table.generated';

const tableGenre = new Map(
  Object.entries(GENRE_FAMILIES).flatMap(([genre, families]) =>
    families.flat().map((spelling) => [spelling, genre] as const),
  ),
);

describe('canonicalGenre', () => {
  it.each([
    // trimmed and lower-cased before the one exact probe
    ['  Alternative Rock\t', 'Alternative'],
    ['NÜ METAL', 'Nu-Metal'],
    // joints: blank, hyphen, closed up
    ['Alt Rock', 'Alternative'],
    ['alt-rock', 'Alternative'],
    ['AltRock', 'Alternative'],
    ['12-bar blues', 'Blues'],
    ['16 bit core chip tune', 'Chiptune'],
    ['16bitcore chip-tune', 'Chiptune'],
    // abbreviations, also inside longer names
    ["alt'", 'Alternative'],
    ['prog. post-hardcore', 'Post-Hardcore'],
    ["prog'posthardcore", 'Post-Hardcore'],
    // letter contractions
    ["r'n'b", 'R&B/Soul/Funk'],
    ['r.n.b', 'R&B/Soul/Funk'],
    ['RnB', 'R&B/Soul/Funk'],
    ['d.n.b.', 'DnB/Breakbeat/Jungle'],
    // "and" forms
    ['Rock and Roll', 'Rock & Roll'],
    ["rock 'n roll", 'Rock & Roll'],
    ["rock-n'-roll", 'Rock & Roll'],
    ['rocknroll', 'Rock & Roll'],
    ['drum-and-bass', 'DnB/Breakbeat/Jungle'],
    ["1950's rock'n'roll", 'Rock & Roll'],
    // decades
    ["1960's rock", 'Classic Rock'],
    ['90s grunge', 'Grunge'],
    ["90's grunge", 'Grunge'],
    // accents and superscript ordinals beside the plain forms
    ['nu metal', 'Nu-Metal'],
    ['Yé-Yé', 'Pop'],
    ['ye-ye', 'Pop'],
    ['makina', 'Hardcore EDM'],
    ['etude', 'Classical'],
    ['1st wave ska', 'Ska'],
    ['3ʳᵈ wave ska', 'Ska'],
    // slash lists in every order
    ['jungle/dnb/breakbeat', 'DnB/Breakbeat/Jungle'],
    ['soul/funk/r&b', 'R&B/Soul/Funk'],
    // instrument, occasion, scene and band words
    ['piano', NOVELTY_OTHER],
    ['carol', 'Holiday'],
    ['primus', 'Alternative'],
    ['meshuggah', 'Djent'],
    // not in the table, or folded into the catch-all
    ['christmas', NOVELTY_OTHER],
    ['anime', NOVELTY_OTHER],
    ['pop/rock', NOVELTY_OTHER],
    ['video games', NOVELTY_OTHER],
    ['unknown', NOVELTY_OTHER],
    ['Other', NOVELTY_OTHER],
    ['Novelty', NOVELTY_OTHER],
    ['Novelty/Other', NOVELTY_OTHER],
    ['', NOVELTY_OTHER],
    ['   ', NOVELTY_OTHER],
    // markup is not stripped: the tagged text is simply not a key
    ['<color=#ff0000>Rock</color>', NOVELTY_OTHER],
    // no run-time folding of separators beyond the listed spellings
    ['alt  rock', NOVELTY_OTHER],
    ['alt_rock', NOVELTY_OTHER],
  ])('%j gives %s', (raw, expected) => {
    expect(canonicalGenre(raw)).toBe(expected);
  });

  it('reads a missing genre as the empty text', () => {
    expect(canonicalGenre(null)).toBe(NOVELTY_OTHER);
    expect(canonicalGenre(undefined)).toBe(NOVELTY_OTHER);
  });

  it('gives every canonical genre back for its own name', () => {
    for (const genre of CANONICAL_GENRES) expect(canonicalGenre(genre)).toBe(genre);
  });
});

describe('genre table rows', () => {
  it.each([
    ['alternative rock', 'Alternative'],
    ['alt.', 'Alternative'],
    ['metal', 'Heavy Metal'],
    ['death metal', 'Death/Black Metal'],
    ['black/death metal', 'Death/Black Metal'],
    ["drum 'n' bass", 'DnB/Breakbeat/Jungle'],
    ['d&b', 'DnB/Breakbeat/Jungle'],
    ['r.n.b.', 'R&B/Soul/Funk'],
    ['8-bit', 'Chiptune'],
    ['16bitcore chip-tune', 'Chiptune'],
    ['nü metal', 'Nu-Metal'],
    ['edm', 'Dance'],
    ['j-core', 'Hardcore EDM'],
    ['video game', 'Soundtrack'],
    ['x-mas core', 'Holiday'],
    ['rock n roll', 'Rock & Roll'],
    ['oi!', 'Punk'],
    ['1ˢᵗ wave ska', 'Ska'],
    ["'lectric blues", 'Blues'],
    ['étude', 'Classical'],
    ['various', 'Mashup'],
    ['comedy', 'Novelty'],
    ['misc', 'Other'],
    ['piano', 'Other'],
  ])('%j is a key for %s', (key, genre) => {
    expect(tableGenre.get(key)).toBe(genre);
  });
});
