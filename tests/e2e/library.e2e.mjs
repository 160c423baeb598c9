// The library in the real window: scan a generated library, search, look at a
// song, delete one through its context menu, and show hostile song text inertly.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { eventually, openApp, saveScreenshot } from './harness.mjs';

const attack = '<img src=x onerror="window.__brevantaPwned=1">';

const chart = (name) =>
  `[Song]\n{\n  Name = "${name}"\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n  0 = N 0 0\n  192 = N 1 0\n}\n`;

function songFolder(library, folder, ini, chartName = folder) {
  const dir = join(library, folder);
  mkdirSync(dir, { recursive: true });
  const lines = Object.entries(ini).map(([key, value]) => `${key} = ${value}`);
  writeFileSync(join(dir, 'song.ini'), `[song]\n${lines.join('\n')}\n`);
  writeFileSync(join(dir, 'notes.chart'), chart(chartName));
  return dir;
}

/** A config folder whose settings name one generated library folder. */
function generatedLibrary() {
  const root = mkdtempSync(join(tmpdir(), 'brevanta-library-'));
  const library = join(root, 'Songs');
  const configHome = join(root, 'config');
  const configDir = join(configHome, 'com.brevanta.app');
  mkdirSync(configDir, { recursive: true });
  const folders = {
    highway: songFolder(library, 'highway', { name: 'Highway Star', artist: 'Deep Purple', charter: 'Ann', diff_guitar: 4, year: 1972, song_length: 367000 }),
    uber: songFolder(library, 'uber', { name: 'Über Drive', artist: 'Motörhead', charter: 'Bob', diff_drums: 6, genre: 'Metal' }),
    night: songFolder(library, 'night', { name: 'Night Moves', artist: 'Bob Seger', charter: '<color=#e69a47>Cee</color>', diff_bass: 2, year: 1976 }),
    copyA: songFolder(library, 'copy-a', { name: 'Twin', artist: 'Dupes', charter: 'Ann' }, 'twin'),
    copyB: songFolder(library, 'copy-b', { name: 'Twin', artist: 'Dupes', charter: 'Bob' }, 'twin'),
    hostile: songFolder(library, 'hostile', { name: `${attack}Evil`, artist: attack, charter: attack, diff_guitar: 1 }),
  };
  writeFileSync(
    join(configDir, 'settings.json'),
    JSON.stringify({ libraryPaths: [library], downloadPath: null, previewVolume: 1 }, null, 2),
  );
  return { configHome, configDir, folders };
}

/** Waits for two painted frames, so a screenshot shows what the DOM already says. */
async function shoot(driver, name) {
  await driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
  );
  return saveScreenshot(driver, name);
}

const rowTitles = (driver) =>
  driver.executeScript(
    "return [...document.querySelectorAll('.song-row')].map((r) => r.querySelector('[role=cell]').textContent)",
  );

function rowFor(driver, title) {
  return eventually(
    () =>
      driver.executeScript(
        "return [...document.querySelectorAll('.song-row')].find((r) => r.querySelector('[role=cell]').textContent === arguments[0]) ?? null",
        title,
      ),
    `the row of ${title}`,
  );
}

export const tests = {
  async 'scanning, searching, details and deleting through the context menu'() {
    const lib = generatedLibrary();
    const app = await openApp({ XDG_CONFIG_HOME: lib.configHome, BREVANTA_AUTOMATION_CONFIRM: 'ok' });
    try {
      const { driver } = app;
      const rescan = await eventually(
        () => driver.findElement(By.xpath("//nav//button[normalize-space(.)='Rescan library']")),
        'the Rescan library button',
      );
      assert.equal(await driver.findElement(By.css('.table-empty')).getText(), 'No songs match your filters.');
      await rescan.click();
      await eventually(async () => (await rowTitles(driver)).length === 6, 'six scanned songs');
      assert.equal(await driver.findElement(By.css('.song-count')).getText(), '6 / 6 songs');
      assert.deepEqual(await rowTitles(driver), [
        `${attack}Evil`,
        'Highway Star',
        'Night Moves',
        'Twin',
        'Twin',
        'Über Drive',
      ]);
      const badge = await driver.findElement(By.xpath("//nav//button[contains(., 'Library')]//span[@class='badge']"));
      assert.equal(await badge.getText(), '6');

      // Hostile markup is text: no element made from it, no handler ran.
      await (await rowFor(driver, `${attack}Evil`)).click();
      await eventually(
        () => driver.executeScript("return document.querySelector('.detail-title')?.textContent === arguments[0]", `${attack}Evil`),
        'the hostile song in the detail panel',
      );
      assert.equal(await driver.executeScript('return window.__brevantaPwned'), null);
      assert.equal(await driver.executeScript("return document.querySelectorAll('img').length"), 0);

      const search = await driver.findElement(By.css('input.search'));
      await search.sendKeys('uber motorhead');
      await eventually(async () => (await rowTitles(driver)).join() === 'Über Drive', 'the search result');
      await search.sendKeys(...Array('uber motorhead'.length).fill(Key.BACK_SPACE));
      await eventually(async () => (await rowTitles(driver)).length === 6, 'all songs again');

      await (await rowFor(driver, 'Night Moves')).click();
      const detail = await driver.findElement(By.css('.song-detail'));
      await eventually(async () => (await detail.findElement(By.css('.detail-title')).getText()) === 'Night Moves', 'details');
      assert.equal(await detail.findElement(By.css('.detail-artist')).getText(), 'Bob Seger');
      const charter = await detail.findElement(By.css("button[title='Show all songs by this charter'] span"));
      assert.equal(await charter.getCssValue('color'), 'rgb(230, 154, 71)');
      assert.deepEqual(
        await driver.executeScript(
          "return [...document.querySelectorAll('.difficulty-row')].map((r) => r.firstChild.textContent + ':' + r.querySelectorAll('.pip.lit').length)",
        ),
        ['Bass:2'],
      );
      // This song has no audio files: the player says so instead of playing.
      await detail.findElement(By.xpath(".//button[normalize-space(.)='Play preview']")).click();
      await eventually(
        async () => (await detail.findElement(By.css('.preview-button')).getText()) === 'No audio to preview',
        'the preview to find no audio',
      );
      await shoot(driver, 'library-details');

      // Delete the selected song from its context menu; the test answers OK.
      const target = await rowFor(driver, 'Highway Star');
      await driver.actions().contextClick(target).perform();
      const menuItem = await eventually(
        () => driver.findElement(By.xpath("//div[@role='menu']//button[normalize-space(.)='Delete song...']")),
        'the context menu',
      );
      await shoot(driver, 'library-context-menu');
      await menuItem.click();
      await eventually(async () => !(await rowTitles(driver)).includes('Highway Star'), 'the deleted row to go');
      assert.equal(existsSync(lib.folders.highway), false);
      const cached = JSON.parse(readFileSync(join(lib.configDir, 'library.json'), 'utf8'));
      assert.deepEqual(
        cached.map((song) => song.name).sort(),
        [`${attack}Evil`, 'Night Moves', 'Twin', 'Twin', 'Über Drive'],
      );
      assert.equal(await badge.getText(), '5');

      // A delete that fails (the folder went behind the app's back) is shown,
      // and the song stays listed.
      rmSync(lib.folders.uber, { recursive: true });
      await driver.actions().contextClick(await rowFor(driver, 'Über Drive')).perform();
      await (await eventually(
        () => driver.findElement(By.xpath("//div[@role='menu']//button[normalize-space(.)='Delete song...']")),
        'the context menu',
      )).click();
      const alert = await eventually(() => driver.findElement(By.css("[role='alert']")), 'the failure notice');
      assert.match(await alert.getText(), /Could not move "Über Drive" to the trash/);
      assert.ok((await rowTitles(driver)).includes('Über Drive'));
      await shoot(driver, 'library-delete-failed');
      await alert.findElement(By.xpath(".//button[normalize-space(.)='Dismiss']")).click();
      await eventually(async () => (await driver.findElements(By.css("[role='alert']"))).length === 0, 'the notice to go');

      // The duplicates view finds the two identical charts.
      await driver.findElement(By.xpath("//nav//button[contains(., 'Duplicates')]")).click();
      const summary = await eventually(() => driver.findElement(By.css('.duplicates-summary')), 'duplicates');
      assert.equal(await summary.getText(), '1 duplicate groups, 2 songs involved');
      await shoot(driver, 'library-duplicates');
      assert.equal(await driver.executeScript('return window.__brevantaPwned'), null);
    } finally {
      await app.close();
    }
  },
};
