// Setlists in the real window: build a dynamic setlist from a scanned library,
// rename it from the sidebar menu, and export it. WebDriver cannot drive the
// native save dialog, so the test answers it in advance through
// BREVANTA_AUTOMATION_SAVE.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { eventually, openApp, saveScreenshot } from './harness.mjs';
import { byText } from './pages.mjs';

const chart = (name) =>
  `[Song]\n{\n  Name = "${name}"\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n  0 = N 0 0\n}\n`;

function library() {
  const root = mkdtempSync(join(tmpdir(), 'brevanta-setlists-'));
  const songs = join(root, 'Songs');
  const configHome = join(root, 'config');
  const configDir = join(configHome, 'com.brevanta.app');
  mkdirSync(configDir, { recursive: true });
  const songsByFolder = {
    highway: { name: 'Highway Star', artist: 'Deep Purple', year: 1972, genre: 'Rock', diff_guitar: 4 },
    night: { name: 'Night Moves', artist: 'Bob Seger', year: 1976, genre: 'Rock', diff_bass: 2 },
    modern: { name: 'Modern Song', artist: 'Now', year: 2015, genre: 'Pop', diff_drums: 3 },
  };
  for (const [folder, ini] of Object.entries(songsByFolder)) {
    const dir = join(songs, folder);
    mkdirSync(dir, { recursive: true });
    const lines = Object.entries(ini).map(([key, value]) => `${key} = ${value}`);
    writeFileSync(join(dir, 'song.ini'), `[song]\n${lines.join('\n')}\n`);
    writeFileSync(join(dir, 'notes.chart'), chart(ini.name));
  }
  writeFileSync(
    join(configDir, 'settings.json'),
    JSON.stringify({ libraryPaths: [songs], downloadPath: null, previewVolume: 1 }, null, 2),
  );
  return { root, songs, configHome, configDir };
}

function storedSetlists(configDir) {
  const file = join(configDir, 'setlists.json');
  return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : [];
}

export const tests = {
  async 'a dynamic setlist is built, renamed and exported'() {
    const lib = library();
    const dest = join(lib.root, 'oldies.setlist');
    const app = await openApp({ XDG_CONFIG_HOME: lib.configHome, BREVANTA_AUTOMATION_SAVE: dest });
    try {
      const { driver } = app;
      const rescan = await eventually(
        () => driver.findElement(By.xpath("//nav//button[normalize-space(.)='Rescan library']")),
        'the Rescan library button',
      );
      await rescan.click();
      await eventually(
        async () => (await driver.findElement(By.css('.nav-item .badge')).getText()) === '3',
        'three songs in the library',
      );

      await driver.findElement(By.css("button[aria-label='New or import setlist']")).click();
      await (await byText(driver, '.choice strong', 'Dynamic setlist')).click();
      const dialog = await eventually(
        () => driver.findElement(By.css("[role=dialog][aria-label='New dynamic setlist']")),
        'the dynamic setlist dialog',
      );
      await dialog.findElement(By.css("input[aria-label='Name']")).sendKeys('  Seventies ');
      assert.equal(await dialog.findElement(By.css('.match-count')).getText(), '3 songs match');
      // Escape keeps this dialog open.
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await (await byText(driver, '.chip.toggle', '1970s')).click();
      await eventually(
        async () => (await dialog.findElement(By.css('.match-count')).getText()) === '2 songs match',
        'the live match count',
      );
      await saveScreenshot(driver, 'setlists-dynamic-dialog');
      await (await byText(driver, '.dialog-footer button', 'Create')).click();

      await eventually(() => driver.findElement(By.xpath("//h1[normalize-space(.)='Seventies']")), 'the new setlist view');
      const created = await eventually(() => storedSetlists(lib.configDir)[0], 'setlists.json with the setlist');
      assert.equal(created.name, 'Seventies');
      assert.deepEqual([...created.songIds].sort(), [join(lib.songs, 'highway'), join(lib.songs, 'night')].sort());
      assert.deepEqual(created.rules.decades, ['1970s']);
      assert.equal(created.rules.limit, null);
      assert.match(await driver.findElement(By.css('.setlist-summary')).getText(), /Dynamic\s*2 songs, -$/);

      // Rename through the sidebar menu.
      const item = await driver.findElement(By.css('.setlist-item'));
      await driver.actions().contextClick(item).perform();
      await (await byText(driver, '.context-menu .menu-item', 'Rename')).click();
      const field = await eventually(() => driver.findElement(By.css('.sidebar-rename')), 'the rename field');
      // The field opens with its text selected, so typing replaces the name.
      await field.sendKeys('oldies', Key.ENTER);
      await eventually(() => storedSetlists(lib.configDir)[0]?.name === 'oldies', 'the renamed setlist on disk');

      // The export dialog offers the three formats.
      await (await byText(driver, '.setlist-header button', 'Export Setlist')).click();
      const exportDialog = await eventually(
        () => driver.findElement(By.css("[role=dialog][aria-label='Export \"oldies\"']")),
        'the export dialog',
      );
      const choices = await driver.executeScript(
        "return [...arguments[0].querySelectorAll('.choice strong')].map((e) => e.textContent)",
        exportDialog,
      );
      assert.deepEqual(choices, ['Setlist file (.setlistx)', 'Clone Hero setlist (.setlist)', 'YARG playlist (.json)']);
      await saveScreenshot(driver, 'setlists-export-dialog');
      await (await byText(driver, '.choice strong', 'Clone Hero setlist (.setlist)')).click();
      await byText(driver, '.notice', 'Exported "oldies"');
      assert.ok(statSync(dest).size > 0, 'the exported setlist file has content');
    } finally {
      await app.close();
    }
  },
};
