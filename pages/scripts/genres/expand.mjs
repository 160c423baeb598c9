// Turns the base list of genre spellings (base.txt) into the explicit table the
// pages look genres up in. Every accepted spelling is written out here, so the
// lookup itself stays one exact probe with no folding at run time.
//
// Base list format (one family of spellings per line, lower case):
//   [Genre]        the table genre of the lines that follow
//   # ...          comment; blank lines are ignored
//   a b            a joint: "a b", "a-b" and "ab"
//   a_b            a fixed blank: only "a b"
//   a & b          "and" as &, and, n, 'n', 'n, n', each with blanks, hyphens or closed up
//   alt.           an abbreviation: "alt", "alt." and "alt'"
//   r'n'b          a letter contraction: "r'n'b", "r.n.b", "r.n.b." and "rnb"
//   90s, 1960s     a decade: also "90's", "1960's"
//   1st            an ordinal: also "1ˢᵗ"
//   é, ü, ...      accented letters: also the plain spelling
//   a/b/c          a slash list: the parts in every order
//   \c             the character c as it is, with no meaning above

const JOINTS = [' ', '-', ''];
const AND_WORDS = ['&', 'and', 'n', "'n'", "'n", "n'"];
const SUPERSCRIPT_ORDINALS = { st: 'ˢᵗ', nd: 'ⁿᵈ', rd: 'ʳᵈ', th: 'ᵗʰ' };
const ESCAPE_BASE = 0xe000; // private-use characters stand in for escaped ones while expanding
const MAX_SLASH_PARTS = 4;
const MAX_FAMILY_SIZE = 256; // a typo in a base line should fail, not flood the table

function wordForms(word) {
  if (/^[a-z0-9](?:'[a-z0-9])+$/.test(word)) {
    const letters = word.split("'");
    return [word, letters.join('.'), `${letters.join('.')}.`, letters.join('')];
  }
  const abbreviation = /^(.*[^.])\.$/.exec(word);
  if (abbreviation) {
    const stem = abbreviation[1];
    return [stem, `${stem}.`, `${stem}'`];
  }
  const decade = /^(\d\d|\d{4})s$/.exec(word);
  if (decade) return [word, `${decade[1]}'s`];
  const ordinal = /^(\d+)(st|nd|rd|th)$/.exec(word);
  if (ordinal) return [word, ordinal[1] + SUPERSCRIPT_ORDINALS[ordinal[2]]];
  return [word];
}

function product(slots) {
  let results = [''];
  for (const slot of slots) {
    const next = [];
    for (const prefix of results) for (const form of slot) next.push(prefix + form);
    results = next;
  }
  return results;
}

// One part of a slash list: words with joints, fixed blanks and "and" joints between them.
function expandPart(part) {
  const pieces = part.split(/([ _])/);
  const words = pieces.filter((_, i) => i % 2 === 0);
  if (words.some((word) => word === '')) throw new Error('empty word (doubled, leading or trailing blank)');
  const slots = [];
  for (let i = 0; i < pieces.length; i += 2) {
    const word = pieces[i];
    const before = pieces[i - 1];
    const after = pieces[i + 1];
    if (word === '&' && before === ' ' && after === ' ') {
      slots.pop(); // the joint before "&" is part of the "and" joint
      slots.push(JOINTS.flatMap((joint) => AND_WORDS.map((and) => joint + and + joint)));
      i += 2; // and so is the one after it
      slots.push(wordForms(pieces[i]));
    } else {
      slots.push(wordForms(word));
    }
    const separator = pieces[i + 1];
    if (separator !== undefined) slots.push(separator === ' ' ? JOINTS : [' ']);
  }
  return product(slots);
}

function permutations(items) {
  if (items.length <= 1) return [items];
  return items.flatMap((item, i) =>
    permutations([...items.slice(0, i), ...items.slice(i + 1)]).map((rest) => [item, ...rest]),
  );
}

function stripAccents(text) {
  return text.normalize('NFD').replace(/\p{M}/gu, '').normalize('NFC');
}

/** All spellings of one base line, without duplicates, in a stable order. */
export function expandFamily(base) {
  const escaped = [];
  const plain = base.replace(/\\(.)/gu, (_, char) => {
    escaped.push(char);
    return String.fromCharCode(ESCAPE_BASE + escaped.length - 1);
  });
  const unescape = (text) =>
    text.replace(/[\ue000-\uf8ff]/gu, (char) => escaped[char.charCodeAt(0) - ESCAPE_BASE]);

  const parts = plain.split('/');
  if (parts.length > MAX_SLASH_PARTS) throw new Error(`more than ${MAX_SLASH_PARTS} slash parts`);
  const partForms = parts.map(expandPart);
  const spellings = new Set();
  for (const order of permutations(partForms)) {
    for (const joined of product(order.map((forms, i) => (i === 0 ? forms : forms.map((f) => `/${f}`))))) {
      const spelling = unescape(joined);
      spellings.add(spelling);
      spellings.add(stripAccents(spelling));
    }
  }
  if (spellings.size > MAX_FAMILY_SIZE) throw new Error(`${spellings.size} spellings, more than ${MAX_FAMILY_SIZE}`);
  return [...spellings];
}

function spellingFault(spelling) {
  if (spelling !== spelling.toLowerCase()) return 'is not lower case';
  if (spelling !== spelling.trim() || /\s\s/u.test(spelling)) return 'has stray blanks';
  return null;
}

/**
 * Builds the table from the base list: for each table genre, in order of first
 * appearance, its families of spellings. Errors name the line; a spelling that
 * two lines produce is an error even when both give the same genre.
 */
export function buildTable(baseText) {
  const genres = new Map();
  const owners = new Map(); // spelling -> where it was first produced
  const errors = [];
  let current = null;
  baseText.split(/\r?\n/).forEach((rawLine, index) => {
    const line = rawLine.trim();
    const where = `line ${index + 1}`;
    if (line === '' || line.startsWith('#')) return;
    const section = /^\[(.+)\]$/.exec(line);
    if (section) {
      current = section[1];
      if (!genres.has(current)) genres.set(current, []);
      return;
    }
    if (current === null) {
      errors.push(`${where}: "${line}" comes before any [Genre] heading`);
      return;
    }
    let family;
    try {
      family = expandFamily(line);
    } catch (error) {
      errors.push(`${where}: "${line}": ${error.message}`);
      return;
    }
    for (const spelling of family) {
      const fault = spellingFault(spelling);
      if (fault) errors.push(`${where}: "${spelling}" ${fault}`);
      const owner = owners.get(spelling);
      if (owner) {
        errors.push(`${where}: "${spelling}" (${current}) is already spelled on ${owner.where} (${owner.genre})`);
      } else {
        owners.set(spelling, { where, genre: current });
      }
    }
    genres.get(current).push(family);
  });
  return { genres: [...genres].map(([genre, families]) => ({ genre, families })), errors };
}

/** The TypeScript module the pages import. */
export function renderModule(table) {
  const lines = [
    '// Generated by scripts/genres/generate.mjs from scripts/genres/base.txt; do not edit.',
    "import type { TableGenre } from './canonical';",
    '',
    '/** Spellings (lower case, trimmed) by table genre, one array per family. */',
    'export const GENRE_FAMILIES: Readonly<Record<TableGenre, readonly (readonly string[])[]>> = {',
  ];
  for (const { genre, families } of table.genres) {
    lines.push(`  ${JSON.stringify(genre)}: [`);
    for (const family of families) lines.push(`    ${JSON.stringify(family)},`);
    lines.push('  ],');
  }
  lines.push('};', '');
  return lines.join('\n');
}
