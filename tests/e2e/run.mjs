// Runs every *.e2e.mjs test in this folder, one after another.
import { readdirSync } from 'node:fs';
import { resolve } from 'node:path';

const dir = import.meta.dirname;
const only = process.argv[2];
const files = readdirSync(dir)
  .filter((f) => f.endsWith('.e2e.mjs'))
  .filter((f) => !only || f.includes(only))
  .sort();
let failed = 0;
let passed = 0;
for (const file of files) {
  const tests = (await import(resolve(dir, file))).tests;
  for (const [name, fn] of Object.entries(tests)) {
    const started = Date.now();
    try {
      await fn();
      passed++;
      console.log(`ok   ${file} › ${name} (${Date.now() - started} ms)`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${file} › ${name}\n${e?.stack ?? e}`);
    }
  }
}
console.log(`e2e: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
