// Writes src/genres/table.generated.ts from base.txt and prints its figures.
// With --check it writes nothing and fails when the committed table is stale.
import { readFileSync, writeFileSync } from 'node:fs';
import { buildTable, renderModule } from './expand.mjs';

const baseUrl = new URL('base.txt', import.meta.url);
const outUrl = new URL('../../src/genres/table.generated.ts', import.meta.url);

const table = buildTable(readFileSync(baseUrl, 'utf8'));
if (table.errors.length > 0) {
  for (const error of table.errors) console.error(`base.txt ${error}`);
  process.exit(1);
}
const source = renderModule(table);

if (process.argv.includes('--check')) {
  let current = '';
  try {
    current = readFileSync(outUrl, 'utf8');
  } catch {
    // a missing table is stale too
  }
  if (current !== source) {
    console.error('src/genres/table.generated.ts is stale: run node scripts/genres/generate.mjs');
    process.exit(1);
  }
} else {
  writeFileSync(outUrl, source);
}

const families = table.genres.flatMap((genre) => genre.families);
const sizes = new Map();
for (const family of families) sizes.set(family.length, (sizes.get(family.length) ?? 0) + 1);
const keys = families.reduce((sum, family) => sum + family.length, 0);
console.log(`${keys} spellings in ${families.length} families, ${table.genres.length} table genres`);
console.log(
  'family sizes:',
  [...sizes].sort((a, b) => a[0] - b[0]).map(([size, count]) => `${size}×${count}`).join(' '),
);
if (process.argv.includes('--verbose')) {
  for (const { genre, families: own } of [...table.genres].sort((a, b) => b.families.flat().length - a.families.flat().length)) {
    console.log(`  ${genre}: ${own.flat().length} spellings, ${own.length} families`);
  }
}
