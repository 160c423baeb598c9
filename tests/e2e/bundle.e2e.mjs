// A setlist bundle (.setlistx) made by one app and opened by another: the
// first exports a setlist of its library through the save dialog, the second,
// with an empty library, imports it through the open dialog and gets the
// setlist with its songs. The native dialogs are answered in advance through
// BREVANTA_AUTOMATION_SAVE and BREVANTA_AUTOMATION_OPEN.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { chartText, songIni } from './fake_services.mjs';
import { eventually, openApp } from './harness.mjs';
import { byText, emptyLibrary, libraryTitles, navigate, shoot, texts } from './pages.mjs';

const songs = {
  night: { name: 'Night Moves', artist: 'Bob Seger', year: 1976 },
  highway: { name: 'Highway Star', artist: 'Deep Purple', year: 1972 },
  left: { name: 'Left Out', artist: 'Nobody', year: 2001 },
};

/** An exporting library: three song folders and a setlist of two of them, in that order. */
function exportingLibrary() {
  const lib = emptyLibrary('bundle-export');
  for (const [folder, ini] of Object.entries(songs)) {
    mkdirSync(join(lib.songs, folder));
    writeFileSync(join(lib.songs, folder, 'song.ini'), songIni(ini));
    writeFileSync(join(lib.songs, folder, 'notes.chart'), chartText(ini.name));
  }
  const setlist = { id: 'road-trip', name: 'Road Trip', songIds: [join(lib.songs, 'night'), join(lib.songs, 'highway')] };
  writeFileSync(join(lib.configDir, 'setlists.json'), JSON.stringify([setlist], null, 2));
  return lib;
}

export const tests = {
  async 'a bundle exported through the save dialog is imported through the open dialog'() {
    const source = exportingLibrary();
    const bundle = join(source.root, 'Road Trip.setlistx');
    let app = await openApp({ XDG_CONFIG_HOME: source.configHome, BREVANTA_AUTOMATION_SAVE: bundle });
    try {
      const { driver } = app;
      await (await eventually(() => driver.findElement(By.css('button.rescan')), 'the rescan button')).click();
      await eventually(async () => (await libraryTitles(driver)).length === 3, 'the scanned library');
      await (await byText(driver, '.setlist-item .setlist-name', 'Road Trip')).click();
      await eventually(async () => (await texts(driver, '.setlist-title')).join() === 'Night Moves,Highway Star', 'the setlist');
      await (await byText(driver, '.setlist-header button', 'Export Setlist')).click();
      await (await byText(driver, '.choice strong', 'Setlist file (.setlistx)')).click();
      await byText(driver, '.notice', 'Exported "Road Trip"');
    } finally {
      await app.close();
    }
    const bytes = readFileSync(bundle);
    assert.equal(bytes.subarray(0, 2).toString(), 'PK');
    assert.ok(bytes.includes('setlist.json'));

    const target = emptyLibrary('bundle-import');
    app = await openApp({ XDG_CONFIG_HOME: target.configHome, BREVANTA_AUTOMATION_OPEN: bundle });
    try {
      const { driver } = app;
      await (await eventually(() => driver.findElement(By.css("button[aria-label='New or import setlist']")), 'the add button')).click();
      await (await byText(driver, '.choice strong', 'Import setlist')).click();
      await byText(driver, '.notice', 'Imported "Road Trip"', 20000);
      await eventually(() => driver.findElement(By.xpath("//h1[normalize-space(.)='Road Trip']")), 'the imported setlist view');
      assert.deepEqual(await texts(driver, '.setlist-title'), ['Night Moves', 'Highway Star']);
      assert.deepEqual(await texts(driver, '.setlist-item .setlist-name'), ['Road Trip']);
      await shoot(driver, 'setlist-imported');

      // Stored: the setlist names the new copies, which live in the library folder.
      const [stored] = JSON.parse(readFileSync(join(target.configDir, 'setlists.json'), 'utf8'));
      assert.equal(stored.name, 'Road Trip');
      const library = JSON.parse(readFileSync(join(target.configDir, 'library.json'), 'utf8'));
      const byId = new Map(library.map((song) => [song.id, song]));
      assert.deepEqual(stored.songIds.map((id) => byId.get(id)?.name), ['Night Moves', 'Highway Star']);
      assert.ok(stored.songIds.every((id) => byId.get(id).path.startsWith(`${target.songs}/`)));

      await navigate(driver, 'Library');
      await eventually(async () => (await libraryTitles(driver)).join() === 'Highway Star,Night Moves', 'the imported songs');

      // A second import of the same bundle, then Duplicates: the window once
      // crashed some seconds after this, so it must still answer afterwards.
      await (await eventually(() => driver.findElement(By.css("button[aria-label='New or import setlist']")), 'the add button')).click();
      await (await byText(driver, '.choice strong', 'Import setlist')).click();
      const songCount = () => JSON.parse(readFileSync(join(target.configDir, 'library.json'), 'utf8')).length;
      await eventually(() => songCount() === 4, 'the second import', 20000);
      await navigate(driver, 'Duplicates');
      await byText(driver, '.duplicates-summary', '2 duplicate groups, 4 songs involved', 20000);
      await new Promise((r) => setTimeout(r, 12000));
      assert.equal((await texts(driver, '.duplicate-group')).length, 2);
      await navigate(driver, 'Library');
      await eventually(async () => (await libraryTitles(driver)).length === 4, 'the library after the second import');
    } finally {
      await app.close();
    }
  },
};
