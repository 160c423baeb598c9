// Time from the cached-songs answer to the first painted table, in the real
// window, with a library of generated songs. Run: scripts/bench-first-paint.sh
//
// Baseline from the same runs: the bridge round trip of the same answer (the
// native side serialises the library, the page receives and parses it), i.e.
// the cost of only getting the songs into the page.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { eventually, openApp } from '../tests/e2e/harness.mjs';
import { writeLibrary } from '../tests/e2e/song_library.mjs';

const songs = Number(process.argv[2] ?? 50000);
const runs = Number(process.argv[3] ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const configHome = join(mkdtempSync(join(tmpdir(), 'brevanta-paint-')), 'config');
writeLibrary(join(configHome, 'com.brevanta.app'), songs);

const paint = [];
const roundTrip = [];
for (let run = 0; run < runs; run++) {
  const app = await openApp({ XDG_CONFIG_HOME: configHome });
  try {
    const { driver } = app;
    const marks = await eventually(
      () =>
        driver.executeScript(
          `const [a] = performance.getEntriesByName('songs-answered');
           const [p] = performance.getEntriesByName('table-painted');
           return a && p ? { answered: a.startTime, painted: p.startTime } : null;`,
        ),
      'the table-painted mark',
      60000,
    );
    paint.push(marks.painted - marks.answered);
    roundTrip.push(
      await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const started = performance.now();
         window.webkit.messageHandlers.brevanta
           .postMessage(JSON.stringify({ cmd: 'get_cached_songs', args: {} }))
           .then((reply) => { JSON.parse(reply); done(performance.now() - started); });`,
      ),
    );
  } finally {
    await app.close();
  }
}
const p = median(paint);
const b = median(roundTrip);
console.log(`songs: ${songs}, runs: ${runs}`);
console.log(`answer to first painted table: median ${p.toFixed(1)} ms (${paint.map((x) => x.toFixed(0)).join(', ')})`);
console.log(`baseline, get_cached_songs round trip + parse: median ${b.toFixed(1)} ms (${roundTrip.map((x) => x.toFixed(0)).join(', ')})`);
console.log(`ratio: ${(p / b).toFixed(2)}`);
